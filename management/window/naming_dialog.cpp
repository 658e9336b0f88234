/*
 * Lets the user rename three lists, pick the header colour and switch time tracking, working on a
 * private copy of the settings. The constructor fills the boxes from that copy. defaults() changes
 * only the widgets, while chooseColour() writes a picked colour into the copy at once and repaints
 * the button through showColour(). valid() then moves the typed texts and the switch into the copy
 * and closes the dialog. A caller has to test validated() first, since a cancelled dialog may
 * already hold another colour.
 */
#include "naming_dialog.h"

#include "windows_colour.h"

#include "common/message_table.h"
#include "common/user_prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kz::mgt {

namespace {
constexpr int kCaption = 9658, kNamesFrame = 7702, kList = 7703, kPlural = 7713, kSingular = 7712, kFollowFrame = 5812,
              kTracking = 7764, kHeaderColour = 7886, kOk = 340, kCancel = 143, kDefaults = 6645;

} // namespace

NamingDialog::NamingDialog(const RegisterNames &names, bool timeTracking, QWidget *parent)
    : QDialog(parent), m_names(names), m_timeTracking(timeTracking)
{
    setObjectName(QStringLiteral("Rename"));
    // The message may carry an "&" shortcut mark, which a window title would show as it is, so it
    // is taken out of a local copy.
    QString caption = msg(kCaption);
    setWindowTitle(caption.remove(QLatin1Char('&')));
    auto *layout = new QVBoxLayout(this);
    auto *frame = new QGroupBox(msg(kNamesFrame), this);
    auto *grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(msg(kPlural), frame), 0, 1);
    grid->addWidget(new QLabel(msg(kSingular), frame), 0, 2);
    // Text1..Text3 the plurals, Text6, Text5, Text4 the singulars of lists 1, 2, 3.
    const char *pluralNames[3] = {"Text1", "Text2", "Text3"}, *singularNames[3] = {"Text6", "Text5", "Text4"};
    // Row 0 of the grid holds the two headings, so list i sits in row i + 1: the third list (i =
    // 2) takes row 3.
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(new QLabel(msg(kList) + QString::number(i + 1), frame), i + 1, 0);
        m_plural[size_t(i)] = new QLineEdit(names.plural[i], frame);
        m_plural[size_t(i)]->setObjectName(QString::fromLatin1(pluralNames[i]));
        m_singular[size_t(i)] = new QLineEdit(names.singular[i], frame);
        m_singular[size_t(i)]->setObjectName(QString::fromLatin1(singularNames[i]));
        for (QLineEdit *box : {m_plural[size_t(i)], m_singular[size_t(i)]})
            box->setMaxLength(50);
        grid->addWidget(m_plural[size_t(i)], i + 1, 1);
        grid->addWidget(m_singular[size_t(i)], i + 1, 2);
    }
    layout->addWidget(frame);
    auto *follow = new QGroupBox(msg(kFollowFrame), this);
    auto *followLayout = new QVBoxLayout(follow);
    m_tracking = new QCheckBox(msg(kTracking), follow);
    m_tracking->setObjectName(QStringLiteral("Check1"));
    m_tracking->setChecked(timeTracking);
    followLayout->addWidget(m_tracking);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(msg(kHeaderColour), follow));
    m_colour = new QPushButton(follow);
    m_colour->setObjectName(QStringLiteral("Frame3"));
    // Push buttons in a dialog are auto-default; without this, Enter with the focus here would
    // open the colour chooser instead of pressing OK.
    m_colour->setAutoDefault(false);
    m_colour->setMinimumSize(80, 24);
    colourRow->addWidget(m_colour);
    colourRow->addStretch(1);
    followLayout->addLayout(colourRow);
    layout->addWidget(follow);
    auto *buttons = new QHBoxLayout;
    auto button = [this, buttons](const char *name, int text) {
        auto *b = new QPushButton(msg(text), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    QPushButton *reset = button("Command3", kDefaults);
    buttons->addStretch(1);
    QPushButton *ok = button("Command1", kOk), *cancel = button("Command2", kCancel);
    ok->setDefault(true);
    layout->addLayout(buttons);
    connect(reset, &QPushButton::clicked, this, &NamingDialog::defaults);
    connect(m_colour, &QPushButton::clicked, this, &NamingDialog::chooseColour);
    connect(ok, &QPushButton::clicked, this, &NamingDialog::valid);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Needs m_colour, so it comes after the button is made.
    showColour();
}

void NamingDialog::defaults()
{
    const RegisterNames d = RegisterNames::defaults();
    for (int i = 0; i < 3; ++i) {
        m_plural[size_t(i)]->setText(d.plural[i]);
        m_singular[size_t(i)]->setText(d.singular[i]);
    }
    m_tracking->setChecked(false);
}

void NamingDialog::showColour()
{
    m_colour->setStyleSheet(QStringLiteral("background-color: %1").arg(colourOf(m_names.headerColor).name()));
}

void NamingDialog::chooseColour()
{
    // QColor::rgb() carries 0xFF as alpha in its top byte; the mask leaves the 24 colour bits, so
    // 0xFF336699 is passed on as 0x336699.
    const std::optional<quint32> chosen = prompts().chooseColour(colourOf(m_names.headerColor).rgb() & 0xFFFFFF);
    if (!chosen)
        return;
    m_names.headerColor = windowsColourOf(*chosen);
    // The font colour is worked out from the picked background, so the two change together.
    m_names.fontColor = headerFontColor(m_names.headerColor);
    showColour();
}

void NamingDialog::valid()
{
    for (int i = 0; i < 3; ++i) {
        m_names.plural[i] = m_plural[size_t(i)]->text().trimmed();
        m_names.singular[i] = m_singular[size_t(i)]->text().trimmed();
    }
    m_timeTracking = m_tracking->isChecked();
    // Set only on this path, so validated() stays false after Cancel or a closed window.
    m_validated = true;
    accept();
}

} // namespace kz::mgt
