// The estimate window's conversion towards work tracking and back: the
// questions, the save under a new name, the conversion of the lines in one
// transaction, then the save of the converted estimate. A conversion that
// fails leaves the user in the former file, as it was, and the new file goes.

#include "freeze_area_dialog.h"
#include "minute_menu_commands.h"
#include "poste.h"

#include "common/error_text.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/commandbar/main_bar.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/documents/estimate_file_commands.h"
#include "common/estimatefile/estimate_paths.h"
#include "estimating/documents/estimate_saving.h"
#include "estimating/environment/environment_variables.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_transactions.h"
#include "estimating/minute/work_tracking.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/recalc_entry_points.h"
#include "platform/bar/command_bar.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "estimating/documents/window_file_names.h"

#include <QFile>

namespace kz {

namespace {

const QString kBlank = QStringLiteral(" ");
const QString kConfirm = QStringLiteral("\r\rConfirmez vous ?");

void applyToolSet()
{
    if (bar::CommandBar *bar = mainCommandBar())
        ApplyViewToolSet(*bar, false);
}

} // namespace

void TransformTracking(Poste &window, bool toWorkTrack)
{
    EstimateContext &estimate = window.estimate();
    const View view = estimate.view();
    if (view == View::M || view == View::N)
        CommitAndBeginTrans(estimate, true, QString());
    const int field = TrackingField(columnLayouts(estimate).MinuteColumns);
    if (!field) {
        showMessage(msg(7464) + kBlank + msg(7461) + QStringLiteral(" dans le devis !"), MessageIcon::Exclamation);
        estimate.GiveFocusTOActiveControl();
        return;
    }
    if (estimate.document().NeedToSave == -1) {
        showMessage(msg(toWorkTrack ? 7479 : 7480), MessageIcon::Exclamation);
        applyToolSet();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    const QString question = toWorkTrack ? msg(7466) + kBlank + msg(7461) + kConfirm
                                         : msg(7475) + kBlank + msg(7461) + kBlank + msg(7476) + kConfirm;
    if (showMessage(question, MessageIcon::Question, msg(7465), MessageButtons::YesNo, 1) != MessageAnswer::Yes) {
        applyToolSet();
        estimate.GiveFocusTOActiveControl();
        return;
    }
    TrackingConversion conversion;
    conversion.toTracking = toWorkTrack;
    if (toWorkTrack) {
        const MessageAnswer keep =
            showMessage(msg(7477), MessageIcon::Question, msg(7465), MessageButtons::YesNoCancel);
        if (keep == MessageAnswer::Cancel) {
            estimate.GiveFocusTOActiveControl();
            return;
        }
        conversion.keepLinesWithoutQuantity = keep == MessageAnswer::Yes;
    }

    // The estimate as it is stays under its name; the conversion goes into a new one.
    const QString original = GetWindowFileName(CurrentWindowIndex).trimmed();
    estimateFileCommand(5);
    const QString converted = GetWindowFileName(CurrentWindowIndex).trimmed();
    if (converted.compare(original, Qt::CaseInsensitive) == 0 || estimate.document().NeedToSave == -1) {
        applyToolSet();
        estimate.GiveFocusTOActiveControl();
        return;
    }

    bool removed = false;
    {
        const WindowsDisabledGuard disabled;
        try {
            db::Database database = estimate.WPRObject();
            removed = ConvertWorkTracking(estimate.MyWorkspace(), database, field, conversion);
        } catch (const db::Error &error) {
            // Nothing changed: the window goes back to its former file and the new one goes.
            if (SaveEstimate(original) == SaveResult::Saved)
                QFile::remove(converted);
            showMessage(msg(9901) + QStringLiteral("\r\r") + engineErrorText(error.number()), MessageIcon::Critical);
            applyToolSet();
            estimate.GiveFocusTOActiveControl();
            return;
        }
        // The shared areas of the environment keep the values they had.
        if (toWorkTrack)
            FreezeSharedAreas(estimate);
        estimate.document().options.numbers.insert(QStringLiteral("IsASituation"), toWorkTrack ? -1 : 0);
        minuteGridState(estimate).ThisEstimateIsASituation = qint16(toWorkTrack ? -1 : 0);
        // The quantities changed everywhere: every task's totals are computed again.
        MarkAllTasksForRecalc(estimate);
        if (removed)
            estimate.window().NeedEnvirRefresh = -1;
        LoadENVVar(estimate);
        SetGlobalPVIsWrong(estimate, true);
        estimate.document().NeedToSave = -1;
        estimateFileCommand(4);
    }
    if (estimate.view() != View::A)
        window.MenuStrip(View::B);
    applyToolSet();
    estimate.GiveFocusTOActiveControl();
}

void registerWorkTrackingCommands()
{
    commandRegistry().add(QStringLiteral("ID_TransformTracking"), [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            TransformTracking(*window, true);
    });
    commandRegistry().add(QStringLiteral("ID_TransformEstimate"), [] {
        if (auto *window = dynamic_cast<Poste *>(activeEstimateWindow()))
            TransformTracking(*window, false);
    });
}

} // namespace kz
