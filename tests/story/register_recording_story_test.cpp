// A contractor has his estimates recorded into the firm's register as he
// works: he chooses the register and the recording after each change of the
// total in "Paramètres des nouveaux devis", records a roofing estimate under
// the number the numbering proposes, prices it, and finds its amount and its
// file in the register's row, a moment after typing and at each save. With
// recording on request, the tool "Enregistrer dans la gestion" does it.

#include "story.h"

#include "common/databases/price_databases.h"
#include "common/register/management_register.h"
#include "common/message_table.h"
#include "common/settings_file.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/management/record_dialog.h"
#include "common/register/record_grid_test_support.h"

#include "platform/db/database.h"
#include "platform/db/database_p.h"
#include "platform/db/location.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

namespace kz {
namespace {

class RegisterRecordingStory : public Story
{
protected:
    // The firm's register, laid out by the management program with its
    // extended columns, numbered "26-0001" onward for every user.
    QString firmRegister()
    {
        const QString path = dataFile(QStringLiteral("Entreprise.kzc"));
        CreateManagementDatabase(path);
        {
            reg::ManagementRegister firm(path);
            layOutRegister(firm.database(), sampleDefinitions());
        }
        reg::NumberingSettings numbering;
        numbering.pattern = QStringLiteral("\\YY\\-");
        numbering.digits = 4;
        db::writeBesideFile(db::besideFileLocation(path, QStringLiteral("kz2")), reg::numberingBytes(numbering));
        return path;
    }

    // In "Paramètres des nouveaux devis": the register, and the recording at `moment`.
    void chooseRecording(const QString &firm, const char *moment)
    {
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &dialog) {
                shown = true;
                m_prompts->queueFile(firm);
                QTest::mouseClick(dialog.findChild<QComboBox *>(QStringLiteral("register")), Qt::LeftButton);
                if (!dialog.findChild<QCheckBox *>(QStringLiteral("recordAutomatically"))->isChecked())
                    clickButton(dialog, "recordAutomatically");
                clickButton(dialog, moment);
                clickButton(dialog, "ok");
            },
            "kz::NewQuotationSettingsDialog");
        click("ID_NewQuotationParms");
        ASSERT_TRUE(shown);
    }

    static QString proposedNumber()
    {
        return QStringLiteral("%1-0001").arg(QDate::currentDate().year() % 100, 2, 10, QLatin1Char('0'));
    }

    // The new estimate's record, under the number proposed.
    void recordEstimate(const QString &title)
    {
        bool shown = false;
        inNextModalWindow(
            [&](QWidget &window) {
                shown = true;
                auto &form = dynamic_cast<GestionForm &>(window);
                auto *number = form.findChild<QLineEdit *>(QStringLiteral("Devis2"));
                EXPECT_EQ(number->text(), proposedNumber());
                for (const auto &[box, text] : {std::pair{"Client6", QStringLiteral("C0040")},
                                                std::pair{"Client0", QStringLiteral("Durand")},
                                                std::pair{"Devis0", title}}) {
                    auto *edit = form.findChild<QLineEdit *>(QString::fromLatin1(box));
                    edit->setFocus();
                    edit->selectAll();
                    QTest::keyClicks(edit, text);
                }
                QTest::mouseClick(form.findChild<QAbstractButton *>(QStringLiteral("Record")), Qt::LeftButton);
                EXPECT_EQ(form.state(), 1) << m_prompts->messageTexts().join('|').toStdString();
                if (form.isVisible())
                    form.close();
            },
            "kz::GestionForm");
        click("ID_Gestiondesdevis...");
        ASSERT_TRUE(shown);
    }

    // The register's row of the quotation: its last amount and file path.
    std::pair<double, QString> registerRow(const QString &firm, const char *text = "FilePath")
    {
        reg::ManagementRegister check(firm);
        const std::optional<double> quotation = check.findQuotationNumber(proposedNumber());
        if (!quotation)
            return {-1, QString()};
        std::pair<double, QString> row{-1, QString()};
        check.database().readRows(
            QStringLiteral("SELECT [QUO-LastAmount], [%1] FROM Quotation WHERE [QUO-VirtualNumber] = ?").arg(QString::fromLatin1(text)),
            {*quotation}, [&row](const db::RowValues &r) { row = {r.number(0), r.value(1).toString()}; });
        return row;
    }

    void price(const char *quantity, const char *unitPrice)
    {
        const int row = rowOfTask(QStringLiteral("A"));
        typeInto(row, TreeColumn::Quantity, QString::fromLatin1(quantity));
        typeInto(row, TreeColumn::UnitPrice, QString::fromLatin1(unitPrice));
        EXPECT_TRUE(waitForWindow());
    }
};

} // namespace

TEST_F(RegisterRecordingStory, TheRegistersRowFollowsTheTotalAndEachSave)
{
    startProgram();
    const QString firm = firmRegister();
    ASSERT_NO_FATAL_FAILURE(chooseRecording(firm, "moment1"));
    const QString path = newEstimate(QStringLiteral("Toiture Durand.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(recordEstimate(QStringLiteral("Toiture Durand")));

    // A moment after the total changed, the row has it.
    price("96", "130");
    EXPECT_EQ(shown(kFirstTaskRow, TreeColumn::TotalSelling), QStringLiteral("12 480,00"));
    EXPECT_TRUE(waitUntil([&] { return registerRow(firm).first == 12480; }))
        << registerRow(firm).first << " " << m_prompts->messageTexts().join('|').toStdString();

    // Each save records too: the total typed since reaches the row at once.
    price("100", "130");
    click("ID_Save");
    EXPECT_EQ(registerRow(firm).first, 13000);
    EXPECT_EQ(registerRow(firm).second, path) << "the estimate's file";
    EXPECT_EQ(registerRow(firm, "QUO-Currency").second, QStringLiteral("EUR"));
    EXPECT_EQ(registerRow(firm, "QUO-Title").second, QStringLiteral("Toiture Durand"));

    // Recording on request: the tool does it, and the save no longer.
    ASSERT_NO_FATAL_FAILURE(chooseRecording(firm, "moment0"));
    price("100", "140");
    click("ID_Save");
    EXPECT_EQ(registerRow(firm).first, 13000);
    click("ID_RecordManage");
    EXPECT_EQ(registerRow(firm).first, 14000);
    snapshot("recorded-on-request");

    // Closed and reopened, the estimate still meets its row.
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(path));
    price("100", "150");
    click("ID_RecordManage");
    EXPECT_EQ(registerRow(firm).first, 15000);
    EXPECT_TRUE(m_prompts->messageTexts().filter(QStringLiteral("gestion")).isEmpty())
        << m_prompts->messageTexts().join('|').toStdString();
}

TEST_F(RegisterRecordingStory, AnUnregisteredEstimateIsToldSoByTheTool)
{
    startProgram();
    const QString firm = firmRegister();
    ASSERT_NO_FATAL_FAILURE(chooseRecording(firm, "moment0"));
    newEstimate(QStringLiteral("Garage.DVZ"));
    ASSERT_EQ(openWindows(), 1);
    const int before = int(m_prompts->messageTexts().size());
    click("ID_RecordManage");
    ASSERT_EQ(int(m_prompts->messageTexts().size()), before + 1);
    EXPECT_EQ(m_prompts->messageTexts().last(), msg(9750));
}

// A colleague has the quotation's row open in the register when the
// contractor saves: the save waits the register's lock timeout, is done all
// the same, and he is told once that the recording did not happen. The row
// freed, the next save records the estimate.
TEST_F(RegisterRecordingStory, ARowHeldByAColleagueIsToldOnceAndTheSaveIsDone)
{
    startProgram();
    const QString firm = firmRegister();
    ASSERT_NO_FATAL_FAILURE(chooseRecording(firm, "moment2"));
    const QString path = newEstimate(QStringLiteral("Toiture Durand.DVZ"));
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(recordEstimate(QStringLiteral("Toiture Durand")));
    price("96", "130");

    constexpr int kWait = 800;
    db::setBusyTimeout(kWait);
    const auto restore = qScopeGuard([] { db::setBusyTimeout(10000); });
    db::Workspace colleague;
    db::Database theirBase = colleague.openDatabase(firm);
    db::Recordset held = theirBase.openTable(QStringLiteral("Quotation"));
    ASSERT_FALSE(held.eof());
    held.edit();

    const int before = int(m_prompts->messageTexts().size());
    QElapsedTimer waited;
    waited.start();
    click("ID_Save");
    EXPECT_GE(waited.elapsed(), kWait - 50) << "the recording gave up before the lock timeout";
    ASSERT_EQ(int(m_prompts->messageTexts().size()), before + 1) << m_prompts->messageTexts().join('|').toStdString();
    EXPECT_TRUE(m_prompts->messageTexts().last().contains(msg(7786))) << m_prompts->messageTexts().last().toStdString();
    EXPECT_FALSE(estimate().document().NeedToSave) << "the save is done";
    EXPECT_NE(registerRow(firm).first, 12480);

    held.cancelUpdate();
    theirBase.close();
    // Closed without a question and reopened, the estimate has its total.
    click("ID_Fermerdevis");
    ASSERT_EQ(openWindows(), 0) << m_prompts->messageTexts().join('|').toStdString();
    m_prompts->queueFile(path);
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1);
    EXPECT_EQ(shown(kFirstTaskRow, TreeColumn::TotalSelling), QStringLiteral("12 480,00"));
    // The row free again, the next save records the estimate.
    price("100", "130");
    click("ID_Save");
    EXPECT_EQ(registerRow(firm).first, 13000);
    EXPECT_EQ(int(m_prompts->messageTexts().size()), before + 1) << m_prompts->messageTexts().join('|').toStdString();
}

} // namespace kz
