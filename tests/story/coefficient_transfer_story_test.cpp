// A contractor working with bill coefficients gives the coefficients of a
// task to the whole "Gros œuvre" branch: from the coefficient dialog of
// "Béton" he pastes an overhead of 1,1, opens the transfer, picks
// "Gros œuvre" and transfers. The chapter and both of its tasks show the
// coefficient; the root does not. Saved, closed and opened again, the
// records hold it. A transfer the database refuses half-way leaves every
// task as it was and says so.

#include "story.h"

#include "common/message_table.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimatewindow/bill_coefficients_dialog.h"
#include "estimating/estimatewindow/coefficient_transfer_dialog.h"
#include "estimating/estimatewindow/poste.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace kz;

namespace {

// Drives a coefficient transfer through the real dialogs and compares the tree sheet with the
// stored records. Both tests build the same five-task estimate, open it through the queued file
// prompt, put the cursor on "Béton" and run the transfer helper, which nests one modal handler in
// another. The first test lets the transfer succeed and reads the saved archive; the second plants
// a trigger in the working file beforehand, so that the last task of the branch is refused.
class CoefficientTransferStory : public Story
{
protected:
    // The codes nest by pairs of digits: "0101" is the chapter, "010101" and "010102" its tasks,
    // and "0102" a sibling outside the branch. The number beside each label is the task's index,
    // so the 1 passed later as `chosen` means "Gros œuvre".
    QString contractEstimate()
    {
        const QString path = estimateFile(QStringLiteral("Marche.DEV"), {{"0100000000000000", 0, ""},
                                                                          {"0101000000000000", 1, "Gros œuvre"},
                                                                          {"0101010000000000", 2, "Béton"},
                                                                          {"0101020000000000", 3, "Maçonnerie"},
                                                                          {"0102000000000000", 4, "Peinture"}});
        db::Workspace workspace;
        db::Database database = workspace.openDatabase(path);
        db::Recordset option = database.openRecordset(
            QStringLiteral("SELECT OptionValue FROM OptionsTable WHERE OptionLabel = 'Envir_Word'"), {},
            db::RecordsetType::Snapshot);
        // The option row may or may not exist in the new file. When it does, only bit 0x800 is
        // added and the others stay: a stored 5 becomes 5 | 2048 = 2053.
        if (option.eof())
            database.execute(QStringLiteral("INSERT INTO OptionsTable (OptionLabel, OptionValue) VALUES ('Envir_Word', ?)"),
                             {QString::number(0x800)});
        else
            database.execute(QStringLiteral("UPDATE OptionsTable SET OptionValue = ? WHERE OptionLabel = 'Envir_Word'"),
                             {QString::number(option.value(0).toInt() | 0x800)});
        option.close();
        database.close();
        return path;
    }

    // From the coefficient dialog of the task at the cursor: the first
    // coefficient pasted, the transfer opened, `chosen` picked and transferred;
    // both dialogs then closed, the coefficient dialog by its cancel.
    void transferFirstCoefficient(const QString &label, const QString &value, int chosen)
    {
        // The handler is set before the click at the end, because a modal dialog holds the caller
        // until it closes. Values are captured by copy since the handler runs later, inside the
        // dialog's own loop.
        inNextModalWindow(
            [this, label, value, chosen](QWidget &window) {
                // The cast is unchecked: it relies on the class name given with the handler.
                auto &coefficients = static_cast<KBordereau &>(window);
                // The rows copied from his own sheet, pasted.
                QApplication::clipboard()->setText(label + QLatin1Char('\t') + value
                                                   + QStringLiteral("\n\t1\n\t1\n\t1\n\t1"));
                coefficients.button(3)->click();
                EXPECT_EQ(coefficients.grid().item(0, 0)->text(), label);
                EXPECT_EQ(coefficients.grid().item(0, 1)->text(), value);
                // Nested for the same reason: it must be waiting before button 4 opens the
                // transfer dialog.
                inNextModalWindow(
                    [chosen](QWidget &shown) {
                        auto &transfer = static_cast<TransferCoeffs &>(shown);
                        QTreeWidgetItem *item = transfer.itemOf(chosen);
                        ASSERT_NE(item, nullptr);
                        // visualItemRect answers in viewport coordinates, so the click goes to the
                        // viewport and not to the tree widget itself.
                        const QRect place = transfer.outline().visualItemRect(item);
                        QTest::mouseClick(transfer.outline().viewport(), Qt::LeftButton, {}, place.center());
                        transfer.transferButton()->click();
                        transfer.closeButton()->click();
                    },
                    "kz::TransferCoeffs");
                coefficients.button(4)->click();
                // Cancelling here does not take the transfer back: the first test still finds the
                // coefficient afterwards.
                coefficients.button(1)->click();
            },
            "kz::KBordereau");
        click("ID_Coefficientsbordereau");
    }

    double coefficientShown(const QString &task)
    {
        // The row is looked up by label on each call, so the helper also works on the window
        // reopened after a save.
        return window().estimate().quotation().number(kTreeSheet, rowOfTask(task), TreeColumn::Coefficient);
    }
};

} // namespace

TEST_F(CoefficientTransferStory, TheCoefficientsOfATaskReachTheWholeBranch)
{
    startProgram();
    m_prompts->queueFile(contractEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // Checks that the bit written into the file has reached the window before anything depends on
    // it.
    ASSERT_TRUE(window().estimate().window().EnvirWord & 0x800);

    clickTask(QStringLiteral("Béton"));
    transferFirstCoefficient(QStringLiteral("Frais"), QStringLiteral("1,1"), 1);
    EXPECT_TRUE(m_prompts->messageTexts().isEmpty()) << m_prompts->messageTexts().join('|').toStdString();
    for (const char *task : {"Gros œuvre", "Béton", "Maçonnerie"})
        EXPECT_NEAR(coefficientShown(QString::fromUtf8(task)), 1.1, 1e-9) << task;
    EXPECT_NE(coefficientShown(QStringLiteral("Peinture")), 1.1);

    const QString archive = dataFile(QStringLiteral("Marche.DVZ"));
    ASSERT_NO_FATAL_FAILURE(saveCloseAndReopen(archive));
    EXPECT_NEAR(coefficientShown(QStringLiteral("Maçonnerie")), 1.1, 1e-9);
    // 1.05 lies between the neutral 1 and 1.1, so the query returns the changed rows alone.
    // Comparing the whole list also proves that the root and "Peinture" were left out. The pasted
    // "1,1" comes back as the number 1.1.
    EXPECT_EQ(archiveRows(archive, QStringLiteral("SELECT WPRLabel, WPRBordText01, WPRBordValue01 FROM WordProc "
                                                  "WHERE WPRBordValue01 > 1.05 ORDER BY WPRIndex")),
              (QList<QStringList>{{"Gros œuvre", "Frais", "1.1"},
                                  {"Béton", "Frais", "1.1"},
                                  {"Maçonnerie", "Frais", "1.1"}}));
}

TEST_F(CoefficientTransferStory, ABranchTheDatabaseRefusesHalfWayStaysAsItWas)
{
    startProgram();
    m_prompts->queueFile(contractEstimate());
    click("ID_Open...");
    ASSERT_EQ(openWindows(), 1) << m_prompts->messageTexts().join('|').toStdString();
    // The working file refuses a change of "Maçonnerie", the last task of the branch.
    sqlite3 *file = nullptr;
    ASSERT_EQ(sqlite3_open(window().estimate().WPRObject().path().toUtf8().constData(), &file), SQLITE_OK);
    // A trigger belongs to the file's schema, so it also binds the program's own connection. ABORT
    // undoes just the failing statement; rows updated earlier in the transaction stay changed
    // unless the program rolls them back. Comparing hex values matches the label byte for byte.
    ASSERT_EQ(sqlite3_exec(file,
                           "CREATE TRIGGER refused BEFORE UPDATE OF WPRBordValue01 ON WordProc "
                           "WHEN hex(OLD.WPRLabel) = hex('Maçonnerie') BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(file);

    clickTask(QStringLiteral("Béton"));
    // Earlier messages are dropped so that the count below covers the transfer alone.
    m_prompts->clear();
    transferFirstCoefficient(QStringLiteral("Frais"), QStringLiteral("1,3"), 1);
    const QStringList told = m_prompts->messageTexts();
    ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
    EXPECT_TRUE(told.front().startsWith(msg(8641))) << told.front().toStdString();
    for (const char *task : {"Gros œuvre", "Béton", "Maçonnerie"})
        EXPECT_NE(coefficientShown(QString::fromUtf8(task)), 1.3) << task;
    // The records are checked apart from the sheet, which could look right while the first rows
    // stayed changed. 1.25 separates the refused 1.3 from the neutral 1.
    db::Recordset changed = window().estimate().WPRObject().openRecordset(
        QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRBordValue01 > 1.25"), {}, db::RecordsetType::Snapshot);
    EXPECT_TRUE(changed.eof()) << "no task of the branch took the coefficient";
}
