#pragma once
// The amounts-in-words settings of the report (tool "ID_Letters"): where
// amounts are written in words, in which language, with which currency and
// cent words and genders, from which column, and whether the row's label
// comes first. They live in the report settings and in the settings sheet of
// the profile workbook, which the profile records and reads back.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct ReportSettings;

// The settings cells of the profile (sheet 2): column 1 of rows 80 to 86,
// and row 1, columns 14 (the column written in words) and 15 (0: the label
// first).
namespace letterCells {
inline constexpr int kLanguage = 80, kMultipleCur = 81, kGenre = 82, kSingleCur = 83;
inline constexpr int kSingleCent = 84, kMultipleCent = 85, kMode = 86;
inline constexpr int kColumn = 14, kNoLabelFirst = 15;
} // namespace letterCells

// The words settings a profile holds, over those of `settings`; cells left
// empty keep the value they had.
void readLetterSettings(const sheet::Workbook &profile, ReportSettings &settings);

// The list entry that shows a stored mode (4 and 5 both show the fifth) and
// the mode an entry stores.
int letterModeEntry(int mode);
int letterModeOfEntry(int entry);

class LettersSums : public QDialog
{
    Q_OBJECT
public:
    // Shows the settings of `settings` and of the profile's cells.
    LettersSums(ReportSettings &settings, sheet::Workbook &profile, QWidget *owner);

    // OK: a column that is not one of columns A to IU is refused with its
    // message and the box comes back to "I"; otherwise everything is stored
    // and the dialog closes accepted.
    void accept() override;

private:
    void EnableLetterWords();

    ReportSettings &m_settings;
    sheet::Workbook &m_profile;
    bool LettersLoaded = false;
    QComboBox *Combo6 = nullptr;
    QComboBox *Combo3 = nullptr;
    QLineEdit *MonnaieSingulier = nullptr, *MonnaiePluriel = nullptr, *CentSingulier = nullptr,
              *CentPluriel = nullptr;
    QLabel *Label15 = nullptr, *Label16 = nullptr, *Label18 = nullptr, *Label19 = nullptr;
    QGroupBox *SSFrame22 = nullptr, *SSFrame21 = nullptr;
    QRadioButton *UnitOption[3] = {};
    QRadioButton *CentOption[3] = {};
    QLineEdit *Text1 = nullptr;
    QCheckBox *Check1 = nullptr;
};

} // namespace kz::report
