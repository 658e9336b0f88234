// A plasterer on a desktop whose locale groups no digits (the program then
// works with the French separators) types his numbers with a comma everywhere:
// the VAT rate of his estimate, the left margin of his bill. What the dialogs
// show him is written with the comma too, and after saving and reopening the
// numbers are those he typed.

#include "story.h"

#include "common/separators.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/sheet/workbook.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

using namespace kz;

namespace {

class DecimalCommaStory : public Story
{
protected:
    static QString local(const char *dotted) { return QString::fromLatin1(dotted).replace('.', DecimalSeparator); }

    // Selects the whole text of a field and types over it, as a user does.
    static void typeOver(QWidget *field, const QString &text)
    {
        ASSERT_TRUE(field);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }
};

} // namespace

TEST_F(DecimalCommaStory, TheVatRateAndTheBillsMarginsAreTypedAndShownWithTheLocalDecimalSeparator)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Platrerie.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();

    // The rounding tab's price sample and the VAT rate of a new estimate.
    QString priceSample, vatShown;
    inNextModalWindow(
        [&](QWidget &dialog) {
            priceSample = dialog.findChild<QLabel *>(QStringLiteral("Label54"))->text();
            dialog.findChild<QTabWidget *>(QStringLiteral("SSTab1"))->setCurrentIndex(0);
            auto *vat = dialog.findChild<QLineEdit *>(QStringLiteral("TVA"));
            vatShown = vat->text();
            typeOver(vat, local("5.5"));
            clickButton(dialog, "Command1");
        },
        "kz::OptionForm");
    click("ID_OPTRound");
    EXPECT_TRUE(priceSample.endsWith(local("567.89"))) << priceSample.toStdString();
    EXPECT_FALSE(priceSample.contains(DecimalSeparator == QLatin1String(",") ? '.' : ',')) << priceSample.toStdString();
    EXPECT_EQ(vatShown, local("19.60"));
    EXPECT_DOUBLE_EQ(estimate().document().options.number(QStringLiteral("TVA_Double")), 5.5);

    // The bill's left margin: one inch and a half.
    click("ID_Bordereau");
    QString marginShown;
    inNextModalWindow(
        [&](QWidget &dialog) {
            auto *left = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("left"));
            ASSERT_TRUE(left);
            marginShown = left->text();
            typeOver(left, local("1.5"));
            pressOk(dialog);
        },
        "kz::sheet::PageSetupDialog");
    click("ID_Miseenpage");
    EXPECT_EQ(marginShown, local("0.75"));
    EXPECT_DOUBLE_EQ(estimate().quotation().pageSetup(kBillSheet).leftMargin, 1.5);

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    EXPECT_DOUBLE_EQ(estimate().quotation().pageSetup(kBillSheet).leftMargin, 1.5);
    inNextModalWindow(
        [&](QWidget &dialog) {
            vatShown = dialog.findChild<QLineEdit *>(QStringLiteral("TVA"))->text();
            clickButton(dialog, "Command2");
        },
        "kz::OptionForm");
    click("ID_OPTCalcs");
    EXPECT_EQ(vatShown, local("5.50"));
}

// On the tree sheet the estimator copies the quantity of his walls and pastes
// it on the ceiling, then the unit price the same way: each task shows and
// holds the figure copied, with the separators he types his numbers with,
// whatever his desktop's; nothing is refused, and the figures are still there
// after saving and reopening. The same story runs on an English desktop (a
// point for the decimals, commas grouping the thousands).
TEST_F(DecimalCommaStory, AFigureCopiedOnTheTreeSheetIsPastedAsItWasTyped)
{
    startProgram();
    const QString path = newEstimate(QStringLiteral("Enduits.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    const QString walls = treeOutline().value(1).trimmed();
    clickTask(walls);
    click("ID_Nouveauposte");
    const QString ceiling = selectedTask();
    ASSERT_NE(ceiling, walls);
    ASSERT_TRUE(waitForWindow());
    typeInto(rowOfTask(walls), TreeColumn::Quantity, local("1234.5"));
    typeInto(rowOfTask(walls), TreeColumn::UnitPrice, local("12.75"));
    ASSERT_TRUE(waitForWindow());

    for (const int column : {TreeColumn::Quantity, TreeColumn::UnitPrice}) {
        clickCell(rowOfTask(walls), column);
        click("ID_Copy");
        clickCell(rowOfTask(ceiling), column);
        click("ID_Paste");
        ASSERT_TRUE(waitForWindow());
    }
    auto expectCeilingAsWalls = [this, &walls, &ceiling](const char *when) {
        const sheet::Workbook &book = estimate().quotation();
        const int from = rowOfTask(walls), to = rowOfTask(ceiling);
        EXPECT_DOUBLE_EQ(book.number(kTreeSheet, to, TreeColumn::Quantity), 1234.5) << when;
        EXPECT_DOUBLE_EQ(book.number(kTreeSheet, to, TreeColumn::UnitPrice), 12.75) << when;
        EXPECT_NEAR(book.number(kTreeSheet, to, TreeColumn::TotalPrice), 1234.5 * 12.75, 0.005) << when;
        for (const int column : {TreeColumn::Quantity, TreeColumn::UnitPrice, TreeColumn::TotalPrice})
            EXPECT_EQ(book.text(kTreeSheet, to, column), book.text(kTreeSheet, from, column)) << when;
    };
    expectCeilingAsWalls("pasted");
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();

    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    expectCeilingAsWalls("reopened");
}
