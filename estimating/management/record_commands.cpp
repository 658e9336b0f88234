/*
 * Opens, tests and clears the management record of whichever estimate is active, and hooks these
 * actions to the command registry and the document host. Showing the record runs one of two
 * dialogs depending on a setting, and afterwards the record is published again as named values;
 * clearing does the same once the tables are empty. Without an active estimate the record is left
 * alone.
 */
#include "record_commands.h"

#include "estimate_record.h"
#include "record_dialog.h"
#include "record_merge.h"
#include "register_recording.h"
#include "simple_register.h"

#include "common/message_table.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/database_chooser.h"
#include "estimating/documents/document_host.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/estimatewindow/management_names.h"

#include "platform/db/error.h"

#include <QApplication>
#include <QWidget>

namespace kz {

namespace {

QWidget *activeWindowWidget()
{
    // Null when no estimate window is active or when the window is no QWidget; the dialog then has
    // no parent.
    return dynamic_cast<QWidget *>(activeEstimateWindow());
}

} // namespace

void ShowManagementDialog(QWidget *owner)
{
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate)
        return;
    if (Settings.SimpleManagementMode) {
        {
            // The inner block destroys the dialog before DefineManagementNames runs.
            SimpleManage dialog(*estimate, owner ? owner : activeWindowWidget());
            dialog.exec();
        }
        DefineManagementNames(*estimate);
        return;
    }
    // The dialog and its sub-dialogs pass answers through this shared text, so it is emptied
    // before and after the run; a leftover cannot be taken for an answer.
    DialogAnswer.clear();
    {
        GestionForm dialog(*estimate, owner ? owner : activeWindowWidget());
        if (dialog.load())
            dialog.exec();
        else
            dialog.abandon();
    }
    DefineManagementNames(*estimate);
    DialogAnswer.clear();
}

bool EstimateHasManagementBase()
{
    EstimateContext *estimate = activeEstimateContext();
    return estimate && estimateHasManagementBase(estimate->WPRObject());
}

void ClearManagementRecord()
{
    EstimateContext *estimate = activeEstimateContext();
    if (!estimate)
        return;
    if (!EstimateHasManagementBase()) {
        QApplication::beep();
        showMessage(msg(4085), MessageIcon::Exclamation);
        return;
    }
    // Set before the questions, so the estimate counts as changed even if the user then answers
    // no.
    estimate->SetNeedToSave();
    // Two pairs of message numbers make two questions in turn; anything but Yes to either leaves
    // the tables alone.
    for (const auto &[first, second] : {std::pair{1109, 2652}, std::pair{1703, 2143}}) {
        QApplication::beep();
        if (showMessage(msg(first) + QStringLiteral("\n\n") + msg(second), MessageIcon::Question, QStringLiteral(" "),
                        MessageButtons::YesNo, 2)
            != MessageAnswer::Yes)
            return;
    }
    try {
        clearEstimateRecord(estimate->MyWorkspace(), estimate->WPRObject());
    } catch (const db::Error &error) {
        showMessage(msg(3268) + QLatin1Char(' ') + EstimateWindows[CurrentWindowIndex].WindowFilePath + QStringLiteral("\n\n") +
                        error.description(),
                    MessageIcon::Critical);
        return;
    }
    DefineManagementNames(*estimate);
}

void registerManagementRecordCommands()
{
    commandRegistry().add(QStringLiteral("ID_Gestiondesdevis..."), "ABTME", [] {
        if (WhereAmI() == View::M)
            commitOnlyInMinuteViews();
        ShowManagementDialog();
    });
    commandRegistry().add(QStringLiteral("ID_Réinitialiserlagestion"), "ABME", [] {
        if (WhereAmI() == View::M)
            commitOnlyInMinuteViews();
        ClearManagementRecord();
        if (EstimateContext *estimate = activeEstimateContext())
            estimate->SetNeedToSave();
    });
    // The lambda is needed because the default owner argument is not part of the function's type.
    documentHost().showManagementDialog = [] { ShowManagementDialog(); };
    registerRecordMergeCommand();
    installRegisterRecording();
}

} // namespace kz
