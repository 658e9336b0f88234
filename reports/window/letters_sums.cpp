/*
 * Shows and stores how a report writes amounts in words, keeping two places in step:
 * ReportSettings and sheet 2 of the profile workbook. readLetterSettings carries the word cells
 * into the settings, the dialog's constructor shows those settings, and accept writes both places
 * again. The column and the label switch take another path: the constructor reads them straight
 * from the workbook and accept writes them back only there. The widgets work with list positions
 * and radio button numbers, which small mappings turn into stored modes and gender bits and back.
 * Nothing is written until OK has passed the column check.
 */
#include "letters_sums.h"

#include "common/message_table.h"
#include "common/text_helpers.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/sheet/workbook.h"
#include "reports/engine/bill_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace kz::report {

namespace {

constexpr int kSettingsSheet = 2;
constexpr int kCaption = 6044;
// Five captions serve the six stored modes 0 to 5. A caption's position here is the entry number
// that letterModeEntry and letterModeOfEntry translate, so a change to this list affects both.
constexpr int kModeCaptions[] = {5274, 6045, 6046, 6047, 6049};
constexpr int kBadColumn = 4631;
constexpr int kLastLettersColumn = 255;
constexpr int kDefaultColumn = 9;
constexpr int kWordLength = 15;
// Gender bits: choice 0 and choice 2 of the currency and of the cent word.
constexpr int kUnitBits[] = {1, 0, 4};
// The two words use separate bits so that one number holds both: choice 2 for the currency with
// choice 0 for the cent is 4 + 2 = 6. Choice 1 sets no bit in either list.
constexpr int kCentBits[] = {2, 0, 8};

const char *const kLanguages[] = {"Deutsch", "English", "Italiano", "Français (Belgique)", "Français (Standard)",
                                  "Français (Suisse)"};

bool filled(const sheet::Workbook &profile, int row, int column)
{
    // A cell holding only blanks counts as empty, so it cannot replace a setting.
    return !profile.text(kSettingsSheet, row, column).trimmed().isEmpty();
}

} // namespace

int letterModeEntry(int mode)
{
    // Any mode outside 0 to 4, a negative one included, shows the last entry.
    return mode >= 0 && mode <= 4 ? mode : 4;
}

int letterModeOfEntry(int entry)
{
    // Entry 4 stores 5, so a stored mode 4 turns into 5 once the dialog is accepted. A combo box
    // without a selection gives -1, which is stored as 0.
    return entry == 4 ? 5 : std::max(entry, 0);
}

void readLetterSettings(const sheet::Workbook &profile, ReportSettings &settings)
{
    using namespace letterCells;
    // Without a second sheet there are no cells to read, and the settings stay as the caller set
    // them.
    if (profile.sheetCount() < kSettingsSheet)
        return;
    const auto text = [&](int row, QString &value) {
        if (filled(profile, row, 1))
            value = profile.text(kSettingsSheet, row, 1).trimmed();
    };
    text(kLanguage, settings.ReportedLanguageOfLetters);
    text(kMultipleCur, settings.ReportedMultipleCur);
    text(kSingleCur, settings.ReportedSingleCur);
    text(kSingleCent, settings.ReportedSingleCent);
    text(kMultipleCent, settings.ReportedMultipleCent);
    if (filled(profile, kGenre, 1))
        settings.ReportedGenreWord = int(std::lround(profile.number(kSettingsSheet, kGenre, 1)));
    if (filled(profile, kMode, 1)) {
        const int mode = int(std::lround(profile.number(kSettingsSheet, kMode, 1)));
        // A number outside 0 to 5 falls back to 0, the mode without words. An empty cell does not
        // reach this line and keeps the earlier mode.
        settings.ReportedCurLetterMode = mode >= 0 && mode <= 5 ? mode : 0;
    }
}

// The dialog keeps references to both objects, so they must outlive it. accept changes them in
// place, while reject leaves them alone.
LettersSums::LettersSums(ReportSettings &settings, sheet::Workbook &profile, QWidget *owner)
    : QDialog(owner, Qt::Tool | Qt::MSWindowsFixedSizeDialogHint), m_settings(settings), m_profile(profile)
{
    setObjectName(QStringLiteral("LettersSums"));
    setWindowTitle(msg(kCaption));
    auto *form = new QFormLayout;
    Combo6 = new QComboBox(this);
    Combo6->setObjectName(QStringLiteral("Combo6"));
    for (int caption : kModeCaptions)
        Combo6->addItem(msg(caption));
    form->addRow(Combo6);
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    QStringList languages;
    for (const char *language : kLanguages)
        languages << QString::fromUtf8(language);
    // Sorting moves Italiano behind the three French entries, so positions differ from kLanguages;
    // the stored language is therefore looked up by its text.
    languages.sort(Qt::CaseInsensitive);
    Combo3->addItems(languages);
    form->addRow(Combo3);
    const auto word = [&](QLineEdit *&box, QLabel *&label, const char *name, int caption) {
        box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        // The limit also cuts a longer word that comes from the settings, and OK then stores the
        // shortened word.
        box->setMaxLength(kWordLength);
        label = new QLabel(msg(caption), this);
        label->setBuddy(box);
        form->addRow(label, box);
    };
    word(MonnaieSingulier, Label15, "MonnaieSingulier", 6026);
    word(MonnaiePluriel, Label16, "MonnaiePluriel", 5321);
    word(CentSingulier, Label19, "CentSingulier", 6025);
    word(CentPluriel, Label18, "CentPluriel", 5320);
    const auto genders = [&](QGroupBox *&frame, QRadioButton *(&options)[3], const char *name, int caption) {
        frame = new QGroupBox(msg(caption), this);
        auto *row = new QHBoxLayout(frame);
        const int captions[] = {2782, 4599, 7560};
        for (int n = 0; n < 3; ++n) {
            // The frame is the parent of its three buttons, which makes them exclusive among
            // themselves and independent of the other group.
            options[n] = new QRadioButton(msg(captions[n]), frame);
            options[n]->setObjectName(QStringLiteral("%1%2").arg(QString::fromLatin1(name)).arg(n));
            row->addWidget(options[n]);
        }
        options[1]->setChecked(true);
        form->addRow(frame);
    };
    genders(SSFrame22, UnitOption, "UnitOption", 6605);
    genders(SSFrame21, CentOption, "CentOption", 1374);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(2);
    auto *label1 = new QLabel(msg(5800), this);
    label1->setBuddy(Text1);
    form->addRow(label1, Text1);
    Check1 = new QCheckBox(msg(2764), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    form->addRow(Check1);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(msg(340), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Command1"));
    ok->setDefault(true);
    buttons->addButton(msg(143), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Command2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &LettersSums::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LettersSums::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The column and the label switch from the profile's cells.
    using namespace letterCells;
    // Checked once, because a profile may have no settings sheet yet; the column and the label
    // switch then take their defaults.
    const bool settingsSheet = m_profile.sheetCount() >= kSettingsSheet;
    const double column = settingsSheet ? m_profile.number(kSettingsSheet, 1, kColumn) : 0;
    // An unset column reads as 0 and shows the default 9, "I"; a stored 27 shows "AA".
    Text1->setText(ColumnLetters(column >= 1 && column <= kLastLettersColumn ? int(column) : kDefaultColumn));
    // The cell holds the opposite of the box: 0 ticks it, and 1 clears it.
    Check1->setChecked(!settingsSheet || m_profile.number(kSettingsSheet, 1, kNoLabelFirst) == 0);
    // The final size has to be known before the dialog is centred with width() and height().
    adjustSize();
    if (const QScreen *screen = (owner ? owner->screen() : this->screen())) {
        const QRect area = screen->availableGeometry();
        move(CenteredLeft(area.left(), area.width(), width()), CenteredTop(area.top(), area.height(), height()));
    }
    Combo3->setCurrentIndex(0);
    Combo6->setCurrentIndex(letterModeEntry(m_settings.ReportedCurLetterMode));
    const int language = Combo3->findText(m_settings.ReportedLanguageOfLetters.trimmed());
    // A language that is not in the list leaves the first entry selected.
    if (language >= 0)
        Combo3->setCurrentIndex(language);
    MonnaieSingulier->setText(m_settings.ReportedSingleCur.trimmed());
    MonnaiePluriel->setText(m_settings.ReportedMultipleCur.trimmed());
    CentSingulier->setText(m_settings.ReportedSingleCent.trimmed());
    CentPluriel->setText(m_settings.ReportedMultipleCent.trimmed());
    const int genre = m_settings.ReportedGenreWord;
    // With genre 6, bit 1 is clear and bit 4 is set, so unit choice 2 is checked. On the next line
    // bit 2 selects cent choice 0. If both bits of a word are set, choice 0 wins.
    UnitOption[(genre & 1) ? 0 : (genre & 4) ? 2 : 1]->setChecked(true);
    CentOption[(genre & 2) ? 0 : (genre & 8) ? 2 : 1]->setChecked(true);
    connect(Combo6, &QComboBox::currentIndexChanged, this, &LettersSums::EnableLetterWords);
    LettersLoaded = true;
}

// No words: nothing to say about them.
void LettersSums::EnableLetterWords()
{
    if (!LettersLoaded)
        return;
    // Entry 0 is the mode without words. The column box and the label switch are not in the list
    // below and stay usable. Disabled fields keep their contents, and accept still stores them.
    const bool words = Combo6->currentIndex() != 0;
    for (QWidget *widget : std::initializer_list<QWidget *>{MonnaieSingulier, MonnaiePluriel, CentSingulier,
                                                            CentPluriel, Label15, Label16, Label18, Label19,
                                                            SSFrame22, SSFrame21, Combo3})
        widget->setEnabled(words);
}

void LettersSums::accept()
{
    using namespace letterCells;
    const int column = ColumnNumber(Text1->text().toUpper());
    // The check comes before the first assignment, so a refused column leaves settings and
    // workbook untouched and the dialog open. "IV" gives 256 and is refused, as is an empty box.
    if (column < 1 || column > kLastLettersColumn) {
        showMessage(msg(kBadColumn), MessageIcon::Critical, QString());
        Text1->setText(QStringLiteral("I"));
        Text1->setFocus();
        return;
    }
    m_settings.ReportedCurLetterMode = letterModeOfEntry(Combo6->currentIndex());
    m_settings.ReportedLanguageOfLetters = Combo3->currentText();
    if (m_settings.ReportedLanguageOfLetters.trimmed().isEmpty())
        m_settings.ReportedLanguageOfLetters = QStringLiteral("Français (standard)");
    m_settings.ReportedSingleCur = MonnaieSingulier->text().trimmed();
    m_settings.ReportedMultipleCur = MonnaiePluriel->text().trimmed();
    m_settings.ReportedSingleCent = CentSingulier->text().trimmed();
    m_settings.ReportedMultipleCent = CentPluriel->text().trimmed();
    int genre = 0;
    // One button per group is checked, so each group adds at most one value: choice 0 in both
    // gives 1 + 2 = 3.
    for (int n = 0; n < 3; ++n) {
        if (UnitOption[n]->isChecked())
            genre += kUnitBits[n];
        if (CentOption[n]->isChecked())
            genre += kCentBits[n];
    }
    m_settings.ReportedGenreWord = genre;
    // Sheets are added up to number 2 before any cell is written: a workbook with one sheet gets
    // one more at position 2.
    if (m_profile.sheetCount() < kSettingsSheet)
        m_profile.insertSheets(m_profile.sheetCount() + 1, kSettingsSheet - m_profile.sheetCount());
    m_profile.setText(kSettingsSheet, kLanguage, 1, m_settings.ReportedLanguageOfLetters);
    m_profile.setText(kSettingsSheet, kMultipleCur, 1, m_settings.ReportedMultipleCur);
    m_profile.setNumber(kSettingsSheet, kGenre, 1, genre);
    m_profile.setText(kSettingsSheet, kSingleCur, 1, m_settings.ReportedSingleCur);
    m_profile.setText(kSettingsSheet, kSingleCent, 1, m_settings.ReportedSingleCent);
    m_profile.setText(kSettingsSheet, kMultipleCent, 1, m_settings.ReportedMultipleCent);
    m_profile.setNumber(kSettingsSheet, kMode, 1, m_settings.ReportedCurLetterMode);
    m_profile.setNumber(kSettingsSheet, 1, kColumn, column);
    m_profile.setNumber(kSettingsSheet, 1, kNoLabelFirst, Check1->isChecked() ? 0 : 1);
    QDialog::accept();
}

} // namespace kz::report
