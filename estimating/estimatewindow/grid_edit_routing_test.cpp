/*
 * Checks the end of a quotation edit on an estimate built from kSmallTree: which row is committed,
 * and which tools come back by view, sheet and outcome. The endEdit helper puts the current task,
 * the cursor and the remembered edit row in place and then calls F1Book1_EndEdit directly. Results
 * are read from the WordProc table, the edit state and the returned EndEditTools, so the command
 * bar itself is not checked.
 */
#include "grid_edit_routing.h"
#include "estimating/quotation/quotation_settings.h"

#include "estimating/estimate/estimate_context.h"
#include "estimate_loading.h"
#include "estimate_window_test_support.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/quotation/task_record.h"
#include "estimating/quotation/tree_cell_commit.h"
#include "common/estimatefile/task_codes.h"
#include "platform/db/database.h"
#include "platform/sheet/workbook.h"
#include "platform/tree/tree_model.h"

#include <gtest/gtest.h>

namespace kz {
namespace {

class GridEditRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const int slot = bed.registerEstimate(bed.makeEstimate(QStringLiteral("Routing.DEV"), kSmallTree));
        context = std::make_unique<EstimateContext>(slot);
        EmulateFormLoading(*context);
        quotationSettings(*context).RoundedQtyInBordereau = 3;
        bed.prompts().clear();
    }

    // Ends an edit of `column` on `row` of the sheet shown, the edit having
    // started on `editRow` (0: none remembered), the task at `position` current.
    EndEditTools endEdit(int sheetNumber, int row, int column, int editRow, QString &text, qint16 &cancel,
                         int position = -1)
    {
        // In the test's tree, sheet row 6 is position 3 and row 7 is position 4. Bill rows do not
        // convert this way, so the bill cases pass their position.
        if (position < 0)
            position = positionOfTreeSheetRow(editRow ? editRow : row);
        tree::TreeModel &catalog = context->Catalog();
        catalog.setSelectedNode(catalog.node(nodeKeyOfPosition(position)));
        ReadInformation(*context, false);
        context->setQuotationCursor({sheetNumber, row, column});
        quotationEditState(*context).QuotationEditRow = editRow;
        return F1Book1_EndEdit(*context, text, cancel);
    }

    // Asks the database rather than the sheet, so it shows that the commit was stored.
    double quantityAt(int position)
    {
        db::Recordset task = context->WPRObject().openRecordset(
            QStringLiteral("SELECT WPRQuantity FROM WordProc WHERE WPRPosOnScreen = ?"), {position});
        return task.value(0).toDouble();
    }

    // Declared before context and so destroyed after it: the context works on an estimate
    // registered here.
    EstimateWindowTestBed bed;
    std::unique_ptr<EstimateContext> context;
};

TEST_F(GridEditRouting, TheRowWhereTheEditStartedIsCommitted)
{
    QString text = QStringLiteral("4");
    qint16 cancel = 0;
    // The cursor has moved to row 7 since the edit began on row 6 ("Murs").
    endEdit(kTreeSheet, 7, 4, 6, text, cancel);
    EXPECT_EQ(quantityAt(3), 4.0);
    // Position 4 is row 7, where the cursor stood; its starting quantity of 3 must be untouched.
    EXPECT_EQ(quantityAt(4), 3.0);
    EXPECT_EQ(quotationEditState(*context).QuotationEditRow, 0);
    EXPECT_EQ(context->document().NeedToSave, -1);
    // No edit remembered, as for a replayed paste: the current row.
    text = QStringLiteral("5");
    endEdit(kTreeSheet, 7, 4, 0, text, cancel);
    EXPECT_EQ(quantityAt(4), 5.0);
}

TEST_F(GridEditRouting, ToolsThatComeBackAfterAnEdit)
{
    const QStringList viewTools = {"ID_Gestionnairedeposte", "ID_Bordereau", "ID_Minutes", "ID_Reorganiser",
                                   "ID_Nomenclatures", "ID_Feuilled'environnement"};
    // The lists are compared in order, so this one follows the calls in F1Book1_EndEdit: clear
    // tool, edit tools, new-task tools, with the view tools appended in the table.
    const QStringList billTools = {"ID_Effacer", "ID_Copy", "ID_ButtonCopy", "ID_Paste", "ID_ButtonPaste",
                                   "ID_Cut", "ID_Insérer", "ID_Détruire", "ID_Nouveauposte", "ID_Nouveausous-poste"};
    const struct {
        const char *view; int sheet; int column; const char *typed; qint16 cancel;
        QStringList enabled; const char *disabled;
    } cases[] = {
        {"A", kTreeSheet, 4, "2", 0, QStringList{"ID_Nouveauposte", "ID_Nouveausous-poste"} + viewTools,
         "ID_Gestionnairedeposte"},
        // A refused entry on the tree sheet still brings the view and new-task tools back.
        {"T", kTreeSheet, 1, nullptr, -1, QStringList{"ID_Nouveauposte", "ID_Nouveausous-poste"} + viewTools,
         "ID_Reorganiser"},
        {"B", kBillSheet, 4, "2", 0, billTools + viewTools, "ID_Bordereau"},
        // On the bill, a refused entry brings nothing back.
        {"B", kBillSheet, 1, nullptr, -1, QStringList{}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.view);
        context->window().TheWhereAmI = viewOfLetter(QString::fromLatin1(c.view));
        // A null `typed` stands for 251 letters, a text the commit refuses in column 1, setting
        // cancel to -1.
        QString text = c.typed ? QString::fromLatin1(c.typed) : QString(251, QLatin1Char('x'));
        qint16 cancel = 0;
        // Row 7 of the tree sheet and row 13 of the bill are both used with the task at position
        // 4. No edit row is remembered, so the cursor's row is committed.
        const EndEditTools tools = endEdit(c.sheet, c.sheet == kTreeSheet ? 7 : 13, c.column, 0, text, cancel, 4);
        EXPECT_EQ(cancel, c.cancel);
        EXPECT_EQ(tools.enabled, c.enabled);
        EXPECT_EQ(tools.disabled, QString::fromUtf8(c.disabled));
    }
}

TEST_F(GridEditRouting, TheClearToolComesBackExceptInTheNomenclatureView)
{
    for (const char *view : {"A", "N"}) {
        context->window().TheWhereAmI = viewOfLetter(QString::fromLatin1(view));
        // Set by hand, as disableToolsForEdit has not run; on the tree sheet this flag alone
        // brings the clear tool back, and view N still withholds it.
        quotationEditState(*context).ClearToolWasEnabled = true;
        QString text = QStringLiteral("2");
        qint16 cancel = 0;
        const EndEditTools tools = endEdit(kTreeSheet, 7, 4, 0, text, cancel);
        EXPECT_EQ(tools.enabled.contains(QStringLiteral("ID_Effacer")), QByteArray(view) == "A") << view;
    }
}

} // namespace
} // namespace kz
