// A contractor keeps the supplier discounts of the firm: from the bar he opens
// the discount manager, changes a supplier's rate of the month (a wrong rate
// is refused once and marked), creates his own discount database "Alpha" and
// types its families, carries the previous month forward; reopened, all of it
// is there, and the file holds it. A colleague with read rights only cannot
// type. Without a discount file the tool offers to create one. On an
// estimate he chooses the project whose discounts apply, which the estimate
// keeps after saving and reopening.

#include "story.h"

#include "common/databases/discount_file.h"
#include "common/databases/price_databases.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/pricedb/windows/discount_manager.h"
#include "estimating/documents/discount_context.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/estimate_document_state.h"
#include "platform/db/database.h"
#include "platform/db/value.h"
#include "platform/sheet/workbook.h"
#include "platform/sheetview/sheet_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace kz {
namespace {

class DiscountManagerStory : public Story
{
protected:
    QString folder9()
    {
        PathTable[9] = dataFile(QStringLiteral("Bases 09/"));
        QDir().mkpath(PathTable[9]);
        // The user's settings name it too, for the next start.
        const QString settings = dataFile(QStringLiteral("KZWINV6.INI"));
        QStringList lines = TestFolders::readLines(settings);
        if (lines.size() > 10) {
            lines[10] = PathTable[9];
            TestFolders::writeLines(settings, lines);
        }
        return PathTable[9];
    }
    // The discount file of a supplier "Sanitec" (code SAN, edition of March
    // 2026, its price database present) with three families: CU without a
    // label, PL at 12 %, RB without a rate of the month but 7 % the month before.
    QString supplierFile()
    {
        const QString folder = folder9();
        const QString path = folder + QStringLiteral("remises.rem");
        CreateDiscountDatabase(path);
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        file.execute(QStringLiteral("INSERT INTO Header (DatabaseName, DatabaseType, code_fab, SupplierCode, SupplierName, "
                                    "Origin, DataDate, ExpiryDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                     {QStringLiteral("SANITEC [0326].KZB"), QStringLiteral("CODE REMISE"), QStringLiteral("SAN"),
                      QStringLiteral("SAN"), QStringLiteral("Sanitec"), QStringLiteral("Tarifs"),
                      db::dateSerial(QDate(2026, 3, 1)), 0.0});
        const struct
        {
            const char *family, *label;
            db::Value current, before;
        } families[] = {{"CU", "", 5.0, 5.0}, {"PL", "Plomberie", 12.0, 10.0}, {"RB", "Robinets", db::Value(), 7.0}};
        for (const auto &family : families)
            file.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, libfamr, libfamp, CurrentMonth, MonthBefore) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {QStringLiteral("SAN"), QString::fromUtf8(family.family), QString::fromUtf8(family.label),
                          QStringLiteral("Prix"), family.current, family.before});
        file.close();
        QFile price(folder + QStringLiteral("Sanitec [0326].KZB"));
        price.open(QIODevice::WriteOnly);
        return path;
    }
    static RemisesManager &manager(QWidget &window)
    {
        auto &dialog = dynamic_cast<RemisesManager &>(window);
        if (!QTest::qWaitFor([&dialog] { return dialog.listReady(); }, 15000))
            ADD_FAILURE() << "the discount list was never filled";
        return dialog;
    }
    static QStringList listed(RemisesManager &dialog)
    {
        QStringList entries;
        for (int n = 0; n < dialog.databaseList().topLevelItemCount(); ++n) {
            const QTreeWidgetItem *item = dialog.databaseList().topLevelItem(n);
            entries << item->text(0) + QStringLiteral(" / ") + item->text(1);
        }
        return entries;
    }
    static void select(RemisesManager &dialog, const QString &name)
    {
        QTreeWidget &list = dialog.databaseList();
        for (int n = 0; n < list.topLevelItemCount(); ++n)
            if (list.topLevelItem(n)->text(0) == name) {
                const QRect place = list.visualItemRect(list.topLevelItem(n));
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, place.center());
                return;
            }
        ADD_FAILURE() << "no entry " << name.toStdString();
    }
    // What the grid shows in the visible rows from row 3: family and rate.
    static QStringList rates(RemisesManager &dialog)
    {
        QStringList shown;
        sheet::Workbook &book = dialog.gridBook();
        for (int row = 3; row <= book.lastRow(1); ++row)
            if (!book.isRowHidden(1, row))
                shown << book.text(1, row, 2) + QLatin1Char('=') + book.text(1, row, 3);
        return shown;
    }
    static QList<QStringList> rows(const QString &path, const QString &sql) { return databaseRows(path, sql); }
};

TEST_F(DiscountManagerStory, ASupplierRateAndAPrivateDatabaseAreKeptAndAWrongRateIsMarked)
{
    startProgram();
    newEstimate(QStringLiteral("Remises"));
    const QString path = supplierFile();

    inNextModalWindow(
        [this](QWidget &window) {
            RemisesManager &dialog = manager(window);
            EXPECT_EQ(listed(dialog), QStringList({QStringLiteral("Sanitec / ") + msg(4597) + QStringLiteral(" 2026")}));
            EXPECT_EQ(dialog.headerSheet().item(0, 1)->text(), QStringLiteral("SANITEC [0326].KZB"));
            EXPECT_EQ(dialog.headerSheet().item(8, 1)->text(), msg(7285));
            // The family without a label is hidden in the rates view.
            EXPECT_EQ(rates(dialog), QStringList({QStringLiteral("PL=12"), QStringLiteral("RB=")}));
            EXPECT_FALSE(dialog.button(1).isEnabled());
            typeAt(dialog.grid(), 4, 3, QStringLiteral("15"));
            typeAt(dialog.grid(), 5, 3, QStringLiteral("cent"));
            EXPECT_TRUE(dialog.button(1).isEnabled());
            m_prompts->clear();
            dialog.button(1).click();
            EXPECT_EQ(m_prompts->messageTexts().size(), 1);
            EXPECT_TRUE(m_prompts->messageTexts().value(0).startsWith(msg(2062)));
            EXPECT_EQ(rates(dialog), QStringList({QStringLiteral("PL=15"), QStringLiteral("RB=") + msg(2439)}));
            snapshotOf(dialog, "discount-manager-supplier");
            // The families view shows every family and hides the rates.
            dialog.button(7).click();
            EXPECT_EQ(dialog.gridBook().isRowHidden(1, 3), false);
            EXPECT_TRUE(dialog.gridBook().isColumnHidden(1, 3));
            dialog.button(7).click();

            // A private database of his own.
            dialog.button(9).click();
            EXPECT_FALSE(dialog.databaseList().isEnabled());
            QTest::keyClicks(&dialog.nameBox(), QStringLiteral("Alpha"));
            QTest::keyClicks(&dialog.codeBox(), QStringLiteral("x1"));
            EXPECT_EQ(dialog.codeBox().text(), QStringLiteral("X1"));
            dialog.monthBox().setFocus();
            QTest::keyClick(&dialog.monthBox(), Qt::Key_Down);
            QTest::keyClick(&dialog.monthBox(), Qt::Key_Down);
            dialog.yearBox().setFocus();
            QTest::keyClicks(&dialog.yearBox(), QStringLiteral("2026"));
            EXPECT_EQ(dialog.yearBox().currentText(), QStringLiteral("2026"));
            ASSERT_TRUE(dialog.button(13).isEnabled());
            dialog.button(13).click();
            EXPECT_EQ(listed(dialog), QStringList({QStringLiteral("Alpha / ") + msg(4597) + QStringLiteral(" 2026"),
                                                   QStringLiteral("Sanitec / ") + msg(4597) + QStringLiteral(" 2026")}));
            EXPECT_EQ(dialog.shownCode(), QStringLiteral("@X1"));
            typeAt(dialog.grid(), 3, 2, QStringLiteral("el"));
            typeAt(dialog.grid(), 3, 3, QStringLiteral("12,5"));
            typeAt(dialog.grid(), 3, 5, QStringLiteral("Électricité"));
            typeAt(dialog.grid(), 4, 2, QStringLiteral("PL"));
            typeAt(dialog.grid(), 4, 3, QStringLiteral("8"));
            typeAt(dialog.grid(), 4, 5, QStringLiteral("Plomberie"));
            dialog.button(1).click();
            snapshotOf(dialog, "discount-manager-private");

            // The same name again is refused.
            dialog.button(9).click();
            QTest::keyClicks(&dialog.nameBox(), QStringLiteral("sanitec"));
            QTest::keyClicks(&dialog.codeBox(), QStringLiteral("Z9"));
            m_prompts->clear();
            dialog.button(13).click();
            EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(7273)}));
            dialog.button(14).click();
            EXPECT_TRUE(dialog.databaseList().isEnabled());
            dialog.button(2).click();
        },
        "kz::RemisesManager");
    click("ID_GestionRemises");
    settle();

    EXPECT_EQ(rows(path, QStringLiteral("SELECT fampr, CurrentMonth FROM remises WHERE code_fab = 'SAN' ORDER BY fampr")),
              (QList<QStringList>{{"CU", "5"}, {"PL", "15"}, {"RB", "-1"}}));
    EXPECT_EQ(rows(path, QStringLiteral("SELECT fampr, libfamr, libfamp, CurrentMonth FROM remises WHERE code_fab = '@X1' "
                                        "ORDER BY fampr")),
              (QList<QStringList>{{"EL", "Électricité", "PRIVATE DATABASE USE", "12.5"},
                                  {"PL", "Plomberie", "PRIVATE DATABASE USE", "8"}}));
    EXPECT_EQ(rows(path, QStringLiteral("SELECT DatabaseName, DatabaseType, SupplierCode, SupplierName FROM Header "
                                        "WHERE code_fab = '@X1'")),
              (QList<QStringList>{{"ALPHA [0326].KZB", "PRIVATE WITH DISCOUNT CODE", "@X1", "Alpha"}}));

    // Reopened: the private database is there; the previous month is carried
    // to the supplier's families without a rate of the month.
    inNextModalWindow(
        [this](QWidget &window) {
            RemisesManager &dialog = manager(window);
            select(dialog, QStringLiteral("Alpha"));
            EXPECT_EQ(rates(dialog), QStringList({QStringLiteral("EL=12,5"), QStringLiteral("PL=8")}));
            EXPECT_EQ(dialog.nameBox().text(), QStringLiteral("Alpha"));
            select(dialog, QStringLiteral("Sanitec"));
            typeAt(dialog.grid(), 5, 3, QString());
            QTest::keyClick(&dialog.grid(), Qt::Key_Delete);
            dialog.button(1).click();
            m_prompts->queueAnswer(MessageAnswer::Yes);
            dialog.button(8).click();
            EXPECT_EQ(rates(dialog), QStringList({QStringLiteral("PL=15"), QStringLiteral("RB=7")}));
            dialog.button(2).click();
        },
        "kz::RemisesManager");
    click("ID_GestionRemises");
    settle();
    EXPECT_EQ(rows(path, QStringLiteral("SELECT CurrentMonth FROM remises WHERE code_fab = 'SAN' AND fampr = 'RB'")),
              (QList<QStringList>{{"7"}}));
    EXPECT_EQ(rows(path, QStringLiteral("SELECT CurrentMonth FROM remises WHERE code_fab = '@X1' AND fampr = 'EL'")),
              (QList<QStringList>{{"12.5"}}));
}

// His own discount database has grown to 1,500 families: the grid shows them
// all, a rate changed far down and a family added below the last are
// recorded, and every other family is still in the file and in the grid when
// the manager is opened again.
TEST_F(DiscountManagerStory, ALargePrivateDatabaseKeepsEveryFamilyWhenOneRateChanges)
{
    startProgram();
    const QString path = folder9() + QStringLiteral("remises.rem");
    CreateDiscountDatabase(path);
    static constexpr int kFamilies = 1500;
    {
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        file.execute(QStringLiteral("INSERT INTO Header (DatabaseName, DatabaseType, code_fab, SupplierCode, SupplierName) "
                                    "VALUES (?, ?, ?, ?, ?)"),
                     {QStringLiteral("GRANDE [0326].KZB"), QStringLiteral("PRIVATE WITH DISCOUNT CODE"),
                      QStringLiteral("@GR"), QStringLiteral("@GR"), QStringLiteral("Grande")});
        db::TransactionGuard transaction(workspace);
        for (int n = 0; n < kFamilies; ++n)
            file.execute(QStringLiteral("INSERT INTO remises (code_fab, fampr, libfamr, libfamp, CurrentMonth) "
                                        "VALUES (?, ?, ?, ?, ?)"),
                         {QStringLiteral("@GR"), QStringLiteral("F%1").arg(n, 4, 10, QLatin1Char('0')),
                          QStringLiteral("Famille %1").arg(n), QStringLiteral("PRIVATE DATABASE USE"), double(n % 50)});
        transaction.commit();
        file.close();
    }

    inNextModalWindow(
        [this](QWidget &window) {
            RemisesManager &dialog = manager(window);
            select(dialog, QStringLiteral("Grande"));
            const QStringList shown = rates(dialog);
            ASSERT_EQ(shown.size(), kFamilies);
            EXPECT_EQ(shown.last(), QStringLiteral("F1499=49"));
            typeAt(dialog.grid(), 3 + 1399, 3, QStringLiteral("12,5"));
            typeAt(dialog.grid(), 3 + kFamilies, 2, QStringLiteral("zz"));
            typeAt(dialog.grid(), 3 + kFamilies, 3, QStringLiteral("3"));
            ASSERT_TRUE(dialog.button(1).isEnabled());
            m_prompts->clear();
            dialog.button(1).click();
            EXPECT_EQ(m_prompts->messageTexts(), QStringList());
            dialog.button(2).click();
        },
        "kz::RemisesManager");
    click("ID_GestionRemises");
    settle();

    EXPECT_EQ(rows(path, QStringLiteral("SELECT count(*) FROM remises WHERE code_fab = '@GR'")),
              (QList<QStringList>{{"1501"}}));
    EXPECT_EQ(rows(path, QStringLiteral("SELECT fampr, CurrentMonth FROM remises WHERE code_fab = '@GR' "
                                        "AND fampr IN ('F0000', 'F0998', 'F1399', 'F1499', 'ZZ') ORDER BY fampr")),
              (QList<QStringList>{{"F0000", "0"}, {"F0998", "48"}, {"F1399", "12.5"}, {"F1499", "49"}, {"ZZ", "3"}}));

    inNextModalWindow(
        [this](QWidget &window) {
            RemisesManager &dialog = manager(window);
            select(dialog, QStringLiteral("Grande"));
            const QStringList shown = rates(dialog);
            ASSERT_EQ(shown.size(), kFamilies + 1);
            EXPECT_EQ(shown.value(1399), QStringLiteral("F1399=12,5"));
            EXPECT_EQ(shown.value(1499), QStringLiteral("F1499=49"));
            EXPECT_EQ(shown.last(), QStringLiteral("ZZ=3"));
            dialog.button(2).click();
        },
        "kz::RemisesManager");
    click("ID_GestionRemises");
    settle();
}

TEST_F(DiscountManagerStory, AReadOnlyColleagueCannotTypeAndAMissingFileIsCreatedOnRequest)
{
    startProgram();
    // A new user's folder 9 does not exist yet: the tool makes it with the file.
    const QString newUserFolder = withSlash(PathTable.value(9).trimmed());
    ASSERT_FALSE(newUserFolder.trimmed().isEmpty());
    ASSERT_FALSE(QDir(newUserFolder).exists());
    m_prompts->queueAnswer(MessageAnswer::Yes);
    inNextModalWindow(
        [](QWidget &window) {
            RemisesManager &dialog = manager(window);
            EXPECT_EQ(dialog.databaseList().topLevelItemCount(), 0);
            for (int n = 1; n <= 14; ++n)
                EXPECT_EQ(dialog.button(n).isEnabled(), n == 2 || n == 9) << n;
            dialog.button(2).click();
        },
        "kz::RemisesManager");
    click("ID_GestionRemises");
    settle();
    EXPECT_EQ(m_prompts->messageTexts().value(0), msg(7291) + QStringLiteral("\r\r") + msg(7292));
    EXPECT_TRUE(QFile::exists(newUserFolder + QStringLiteral("remises.rem")));

    // Paul may only read the discounts.
    supplierFile();
    const QString folder = PathTable[9];
    QFile rights(folder + QStringLiteral("KZRIGHTS.RGT"));
    ASSERT_TRUE(rights.open(QIODevice::WriteOnly));
    rights.write(QStringLiteral("PAUL").leftJustified(50).toLatin1() + "RO   RW   RW   RW   RO   ");
    rights.close();
    CurrentUser = QStringLiteral("PAUL");
    m_prompts->clear();
    inNextModalWindow(
        [this](QWidget &window) {
            RemisesManager &dialog = manager(window);
            EXPECT_TRUE(dialog.windowTitle().endsWith(msg(498)));
            dialog.grid().setFocus();
            dialog.grid().setActiveCell(4, 3);
            QTest::keyClicks(&dialog.grid(), QStringLiteral("9"));
            EXPECT_EQ(m_prompts->messageTexts().value(0), msg(6893));
            EXPECT_EQ(rates(dialog).value(0), QStringLiteral("PL=12"));
            EXPECT_FALSE(dialog.button(1).isEnabled());
            m_prompts->clear();
            dialog.button(9).click();
            EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(7275)}));
            dialog.button(2).click();
        },
        "kz::RemisesManager");
    click("ID_GestionRemises");
    settle();
    CurrentUser.clear();
}

TEST_F(DiscountManagerStory, TheProjectChosenForAnEstimateStaysWithItAfterReopening)
{
    startProgram();
    const QString folder = folder9();
    const QString path = folder + QStringLiteral("remises.rem");
    CreateDiscountDatabase(path);
    {
        db::Workspace workspace;
        db::Database file = workspace.openDatabase(path);
        file.createTable({QStringLiteral("listofprojects"),
                          {db::FieldDef{QStringLiteral("projectname"), db::FieldType::Text, 50}},
                          {db::IndexDef{QStringLiteral("projectlistindex"), {QStringLiteral("projectname")}}}});
        for (const char *project : {"beta", "Alpha"})
            file.execute(QStringLiteral("INSERT INTO listofprojects (projectname) VALUES (?)"), {QString::fromUtf8(project)});
        file.close();
    }
    newEstimate(QStringLiteral("Chantier"));
    const QString estimate = dataFile(QStringLiteral("Chantier.DVZ"));
    inNextModalWindow(
        [](QWidget &window) {
            auto &dialog = dynamic_cast<ContextDiscounts &>(window);
            QListWidget &list = dialog.projectList();
            ASSERT_EQ(list.count(), 3);
            EXPECT_EQ(list.item(0)->text(), QStringLiteral("    [") + msg(7376) + QLatin1Char(']'));
            EXPECT_EQ(list.item(1)->text(), QStringLiteral(" > Alpha"));
            EXPECT_EQ(list.item(2)->text(), QStringLiteral(" > beta"));
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(2)).center());
            EXPECT_TRUE(dialog.noDateBox().isChecked());
            QTest::mouseClick(&dialog.noDateBox(), Qt::LeftButton);
            EXPECT_TRUE(dialog.datePicker().isEnabled());
            dialog.datePicker().setDate(QDate(2026, 5, 4));
            snapshotOf(dialog, "discount-context");
            pressOk(dialog);
        },
        "kz::ContextDiscounts");
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_ContextD");
    settle();
    EXPECT_EQ(m_prompts->messageTexts(), QStringList({msg(7377)}));
    EXPECT_EQ(this->estimate().document().options.text(QStringLiteral("String_Discount_Context")), QStringLiteral("BETA"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(estimate));
    EXPECT_EQ(this->estimate().document().options.text(QStringLiteral("String_Discount_Context")), QStringLiteral("BETA"));
    EXPECT_EQ(this->estimate().document().options.number(QStringLiteral("Date_Discount_Context")),
              db::dateSerial(QDate(2026, 5, 4)));
    inNextModalWindow(
        [](QWidget &window) {
            auto &dialog = dynamic_cast<ContextDiscounts &>(window);
            EXPECT_EQ(dialog.projectList().currentItem()->text(), QStringLiteral(" > beta"));
            EXPECT_FALSE(dialog.noDateBox().isChecked());
            EXPECT_EQ(dialog.datePicker().date(), QDate(2026, 5, 4));
            // No context at all: OK clears it and its date.
            QListWidget &list = dialog.projectList();
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(0)).center());
            pressOk(dialog);
        },
        "kz::ContextDiscounts");
    m_prompts->queueAnswer(MessageAnswer::No);
    click("ID_ContextLabel");
    settle();
    EXPECT_EQ(this->estimate().document().options.text(QStringLiteral("String_Discount_Context")), QString());
    EXPECT_EQ(this->estimate().document().options.number(QStringLiteral("Date_Discount_Context")), 0);

    // Agreeing to the update of the lines opens it.
    inNextModalWindow(
        [](QWidget &window) {
            auto &dialog = dynamic_cast<ContextDiscounts &>(window);
            QListWidget &list = dialog.projectList();
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(1)).center());
            pressOk(dialog);
        },
        "kz::ContextDiscounts");
    m_prompts->queueAnswer(MessageAnswer::Yes);
    bool updateOffered = false;
    inNextModalWindow(
        [&updateOffered](QWidget &window) {
            updateOffered = true;
            static_cast<QDialog &>(window).reject();
        },
        "kz::Transfer");
    click("ID_ContextD");
    settle();
    EXPECT_TRUE(updateOffered);
    EXPECT_EQ(this->estimate().view(), View::A); // the tree sheet holds the bill's prices already
    EXPECT_EQ(this->estimate().document().options.text(QStringLiteral("String_Discount_Context")), QStringLiteral("ALPHA"));
}

} // namespace
} // namespace kz
