// The level styles as the settings file keeps them and as a task code picks
// one; the paste-special dialog's answers; the palette's colours and scroll.
#include "bill_styles_dialogs.h"

#include "common/separators.h"
#include "common/ui/paste_special_dialog.h"
#include "estimating/quotation/bill_level_styles.h"
#include "platform/sheetview/colour_palette.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kz {
namespace {

// The code is read as pairs of characters and the count stops at the first "00", with one as the
// lowest answer. So "0101020300000000" gives 4, while "0001000000000000" gives 1: its first pair
// is already empty and the filled second pair no longer counts. An empty code also gives 1, and
// eight filled pairs give 8.
TEST(LevelStyles, ALevelIsTheNumberOfPairsBeforeTheFirstEmptyOne)
{
    const struct
    {
        const char *code;
        int level;
    } cases[] = {
        {"FF00000000000000", 1}, {"0100000000000000", 1}, {"0101000000000000", 2}, {"0101020300000000", 4},
        {"0101010101010101", 8}, {"01", 1},               {"", 1},                 {"0001000000000000", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(levelOfTaskCode(QString::fromLatin1(c.code)), c.level);
    }
}

TEST(LevelStyles, KeptInTheSettingsFileFieldByField)
{
    // The separator is shared by the whole program, so its value is kept here and put back at the
    // end of the test. With a comma set, 10.5 must be written as "10,5".
    const QString kept = DecimalSeparator;
    DecimalSeparator = QStringLiteral(",");
    LevelStyle style;
    style.fontName = QStringLiteral("Times New Roman");
    style.size = 10.5;
    style.bold = true;
    style.underline = true;
    style.alignment = 2;
    style.colour = qRgb(255, 0, 0);
    // The fields run font, size, bold, italic, underline, alignment, colour. Red is written as 255
    // because the red part is the lowest byte of the stored number; a blank stands before a
    // positive value.
    EXPECT_EQ(levelStyleText(style), QStringLiteral("Times New Roman;10,5;True;False;True;2; 255"));
    EXPECT_EQ(levelStyleOfText(levelStyleText(style)), style);

    // What a file holds that the reader cannot take leaves the default.
    const LevelStyle defaults;
    // Each field is judged alone. In the third row "douze", "Vrai", "x" and the alignment 9 are
    // refused and keep their defaults, yet the True between them still sets italic. In the last
    // row blanks around a field are ignored and -65280 gives the same green as 65280.
    const struct
    {
        const char *text;
        LevelStyle expected;
    } cases[] = {
        {"", defaults},
        {"Verdana", [] { LevelStyle s; s.fontName = QStringLiteral("Verdana"); return s; }()},
        {"Arial;douze;Vrai;True;x;9;0", [] { LevelStyle s; s.italic = true; return s; }()},
        {" Arial ; 12 ;False;False;False;1; -65280",
         [] { LevelStyle s; s.size = 12; s.alignment = 1; s.colour = qRgb(0, 255, 0); return s; }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(levelStyleOfText(QString::fromUtf8(c.text)), c.expected);
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("KZV.INI"));
    LevelStyles styles;
    // Only the last of the eight styles differs from the defaults, so reading the file back must
    // also keep the order of the styles.
    styles[7] = style;
    ASSERT_TRUE(saveLevelStyles(styles, path));
    EXPECT_EQ(readLevelStyles(path), styles);
    EXPECT_EQ(readLevelStyles(folder.filePath(QStringLiteral("missing.ini"))), LevelStyles{});
    DecimalSeparator = kept;
}

TEST(LevelStylesDialog, TheToolsEditTheSelectedStyleOnly)
{
    LevelStylesDialog dialog(LevelStyles{});
    dialog.selectStyle(3);
    dialog.findChild<QAction *>(QStringLiteral("ID_Bold"))->trigger();
    dialog.findChild<QAction *>(QStringLiteral("ID_Center"))->trigger();
    auto *size = dialog.findChild<QComboBox *>(QStringLiteral("ID_Size"));
    // The signal is emitted by hand, as if the user had chosen a text. The word is no number; the
    // size expected in the end is the 14 that follows it.
    emit size->textActivated(QStringLiteral("douze"));
    emit size->textActivated(QStringLiteral("14"));
    dialog.takeColour(qRgb(0, 0, 128));
    // A palette closed without a choice must leave the colour set just before.
    dialog.takeColour(std::nullopt);
    LevelStyle expected;
    expected.bold = true;
    expected.alignment = 2;
    expected.size = 14;
    expected.colour = qRgb(0, 0, 128);
    EXPECT_EQ(dialog.styles()[3], expected);
    EXPECT_EQ(dialog.styles()[2], LevelStyle{});
    // Centre released: left again; right pressed: right.
    dialog.findChild<QAction *>(QStringLiteral("ID_Center"))->trigger();
    // Alignment is stored as 0 for left, 1 for right and 2 for centre.
    EXPECT_EQ(dialog.styles()[3].alignment, 0);
    dialog.findChild<QAction *>(QStringLiteral("ID_AlignRight"))->trigger();
    EXPECT_EQ(dialog.styles()[3].alignment, 1);
    EXPECT_FALSE(dialog.findChild<QAction *>(QStringLiteral("ID_AlignLeft"))->isChecked());
}

TEST(PasteSpecialDialog, AnswersTheFirstChoiceSelected)
{
    const struct
    {
        bool locked, allowed;
        int option; // -1: left as it opened
        PasteChoice answer;
    } cases[] = {
        {false, false, -1, PasteChoice::All},
        {false, false, 1, PasteChoice::Formats},
        {false, false, 2, PasteChoice::Formulas},
        {false, false, 3, PasteChoice::Values},
        {false, true, 4, PasteChoice::FromGeneralClipboard},
        {true, true, -1, PasteChoice::All}, // the disabled first choice still answers
        {true, true, 3, PasteChoice::Values},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locked << c.allowed << c.option);
        PasteSpecialDialog dialog(c.locked, c.allowed);
        EXPECT_EQ(dialog.findChild<QRadioButton *>(QStringLiteral("Option1_0"))->isEnabled(), !c.locked);
        EXPECT_EQ(dialog.findChild<QRadioButton *>(QStringLiteral("Option1_4"))->isEnabled(), c.allowed);
        // With -1 no button is touched, so the answer comes from the choice the dialog opened
        // with.
        if (c.option >= 0)
            dialog.findChild<QRadioButton *>(QStringLiteral("Option1_%1").arg(c.option))->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.answer(), c.answer);
    }
    PasteSpecialDialog cancelled(false, true);
    cancelled.reject();
    EXPECT_FALSE(cancelled.answer());
    EXPECT_EQ(pasteChoiceWord(PasteChoice::Formats), QStringLiteral("PasteFormat"));
}

TEST(ColourPalette, EachSwatchAppliesTheColourItShows)
{
    // The values are red + 256 x green + 65536 x blue: 32896 is 128 + 256 x 128, so red and green
    // at half strength.
    const struct
    {
        int swatch, value;
    } cases[] = {{0, 0}, {2, 32768}, {3, 32896}, {10, 65280}, {11, 65535}, {15, 16777215}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.swatch);
        sheet::ColourPalette palette(0, QPoint(0, 0));
        palette.choose(c.swatch);
        // Asserted rather than expected, since the lines below read the colour and need one to be
        // there.
        ASSERT_TRUE(palette.chosenColour());
        EXPECT_EQ(sheet::windowsColourValue(*palette.chosenColour()), c.value);
        EXPECT_EQ(sheet::colourOfWindowsValue(c.value), *palette.chosenColour());
    }
    sheet::ColourPalette palette(0, QPoint(0, 0));
    palette.scrollTo(2200);
    EXPECT_EQ(palette.columnTop(), -1950) << "the last swatch comes into view";
    palette.reject();
    EXPECT_FALSE(palette.chosenColour());
}

} // namespace
} // namespace kz
