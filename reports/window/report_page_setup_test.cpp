// The header and footer of the page set-up print in the font chosen for
// them: the box shows it, the grid's font page changes it, and OK writes it
// into the header's cell and its code string.

#include "reports/window/report_page_setup.h"

#include "common/scripted_prompts.h"
#include "platform/sheet/workbook.h"
#include "tests/support/language_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace kz::report {
namespace {

class PageSetupFont : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadLanguageFileForTests();
        profile.insertSheets(2, 1);
        profile.setText(2, 4, 1, QStringLiteral("&P"));
        profile.changeFormat(2, sheet::Area{4, 1, 4, 1}, [](sheet::CellFormat &format) {
            format.fontName = QStringLiteral("Arial");
            format.fontSize = 200;
            format.bold = format.italic = true;
            format.horizontal = sheet::HorizontalAlignment::Center;
        });
    }
    ScopedScriptedPrompts prompts;
    sheet::Workbook profile;
};

TEST_F(PageSetupFont, TheHeaderKeepsItsFontAndWritesItInItsCode)
{
    ConfigPrinter dialog(profile, QString());
    auto *header = dialog.findChild<QLineEdit *>(QStringLiteral("Header"));
    EXPECT_TRUE(header->font().bold());
    EXPECT_TRUE(header->font().italic());
    EXPECT_EQ(header->font().pointSize(), 10);
    dialog.accept();
    EXPECT_EQ(profile.text(2, 7, 1), QStringLiteral("&C&\"Arial\"&10&B&I&P"));
}

// The grid's font page on the header: 3 points, underlined. The cell keeps
// 3 points, the code string prints at least 4.
TEST_F(PageSetupFont, TheFontChosenInTheFontPageIsTheHeadersAndItsCodeStaysWithinBounds)
{
    ConfigPrinter dialog(profile, QString());
    dialog.show();
    auto *header = dialog.findChild<QLineEdit *>(QStringLiteral("Header"));
    header->setFocus();
    QApplication::processEvents();
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget *page = QApplication::activeModalWidget();
        ASSERT_TRUE(page);
        seen = true;
        page->findChild<QDoubleSpinBox *>(QStringLiteral("fontSize"))->setValue(3);
        page->findChild<QCheckBox *>(QStringLiteral("underline"))->setChecked(true);
        page->findChild<QCheckBox *>(QStringLiteral("bold"))->setChecked(false);
        QMetaObject::invokeMethod(page, "accept");
    });
    dialog.findChild<QPushButton *>(QStringLiteral("ID_Font"))->click();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(header->font().underline());
    EXPECT_FALSE(header->font().bold());
    dialog.accept();
    const sheet::CellFormat cell = profile.format(2, 4, 1);
    EXPECT_EQ(cell.fontSize, 60);
    EXPECT_TRUE(cell.underline);
    EXPECT_EQ(profile.text(2, 7, 1), QStringLiteral("&C&\"Arial\"&04&I&U&P"));
}

} // namespace
} // namespace kz::report
