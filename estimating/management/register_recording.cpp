/*
 * Copies the current total, currency, file path and variables of an estimate into the register its
 * own record names. Three triggers lead to the same RecordToManagement: a save, a changed total
 * line and the user's command. The first two ask the settings each time they fire, so a changed
 * setting applies without installing again; the command records whatever the moment chosen.
 */
#include "register_recording.h"

#include "estimate_record.h"

#include "common/message_table.h"
#include "common/register/management_register.h"
#include "common/settings_file.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "estimating/documents/document_host.h"
#include "estimating/estimatewindow/window_hooks.h"
#include "estimating/documents/window_file_names.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/quotation_layout.h"
#include "estimating/estimate/window_registry.h"

#include "platform/db/error.h"
#include "platform/db/location.h"
#include "platform/sheet/workbook.h"

#include <QApplication>

namespace kz {

namespace {

// "L'enregistrement du devis dans la gestion n'a pas pu se faire ; le devis, lui, est intact."
constexpr int kRecordingFailed = 7786;
// "La variable « %1 » du devis n'est pas un nombre : sa colonne du registre garde sa valeur."
constexpr int kVariableNotANumber = 9749;
// The estimate has no record in a register.
constexpr int kNotRegistered = 9750;

} // namespace

// Moment 1 records both at saves and after calculations, moment 2 at saves only; any other value
// leaves recording to the command.
bool recordsAtEachSave()
{
    return Settings.AutoRecordInManagement && (Settings.AutoRecordMoment == 1 || Settings.AutoRecordMoment == 2);
}

bool recordsAfterCalculations()
{
    return Settings.AutoRecordInManagement && Settings.AutoRecordMoment == 1;
}

RecordingOutcome RecordToManagement(EstimateContext &estimate)
{
    // Tested before any database is opened: in this mode neither the estimate's record nor a
    // register is touched.
    if (Settings.SimpleManagementMode)
        return RecordingOutcome::Left;
    QString registerPath;
    reg::EstimateState state;
    double virtualNumber = 0;
    try {
        const EstimateRecord record = readEstimateRecord(estimate.WPRObject());
        virtualNumber = record.exists ? record.virtualNumber : 0;
        // The register the record names: an estimate registered elsewhere
        // than in the settings' register is recorded where it is.
        registerPath = record.database.trimmed();
        // The order matters: the database is looked up only once there is a number and a path. A
        // virtual number of 0 counts as no record.
        if (virtualNumber == 0 || registerPath.isEmpty() || !db::databaseExists(registerPath))
            return RecordingOutcome::NotRegistered;
    } catch (const db::Error &) {
        return RecordingOutcome::NotRegistered;
    }
    // While the total is marked wrong, the amount keeps the default of EstimateState instead of
    // taking a false figure.
    if (estimate.window().GlobalPVIsWrong == 0)
        state.amount = estimate.quotation().number(kTreeSheet, kFirstTaskRow, TreeColumn::TotalSelling);
    state.currency = estimate.window().MasterMoney;
    state.filePath = GetWindowFileName(estimate.QuotationID());
    const EnvironmentVariables &variables = environmentVariables(estimate);
    // Names and values are matched by position, so EnvVarValues must be at least as long as
    // EnvVarNames. Variables with a blank name are left out.
    for (size_t i = 0; i < variables.EnvVarNames.size(); ++i)
        if (!variables.EnvVarNames[i].trimmed().isEmpty())
            state.variables.append({variables.EnvVarNames[i], variables.EnvVarValues[i]});
    try {
        reg::ManagementRegister firm(registerPath);
        // Values that could not be converted are told by name, but do not decide the outcome: the
        // row may still have been written.
        const reg::EstimateStateWrite outcome = firm.recordEstimateState(virtualNumber, state);
        if (!outcome.unconverted.isEmpty())
            showMessage(msg(kVariableNotANumber).arg(outcome.unconverted.join(QStringLiteral(", "))),
                        MessageIcon::Exclamation);
        return outcome.written ? RecordingOutcome::Recorded : RecordingOutcome::Left;
    } catch (const db::Error &error) {
        showMessage(error.description() + QStringLiteral("\n\n") + msg(kRecordingFailed), MessageIcon::Critical);
        return RecordingOutcome::Left;
    }
}

void RecordToManagement()
{
    if (EstimateContext *estimate = activeEstimateContext())
        RecordToManagement(*estimate);
}

void installRegisterRecording()
{
    documentHost().estimateSaved = [](int slot) {
        // A slot may have no window, and a window no estimate; both are passed over silently.
        RegisteredEstimateWindow *window = EstimateWindows[slot].SlotWindow;
        EstimateContext *estimate = window ? window->estimateContext() : nullptr;
        if (estimate && recordsAtEachSave())
            RecordToManagement(*estimate);
    };
    installAfterTotalLineChanged([](EstimateContext &estimate) {
        if (recordsAfterCalculations())
            RecordToManagement(estimate);
    });
    commandRegistry().add(QStringLiteral("ID_RecordManage"), "ABTMNE", [] {
        if (WhereAmI() == View::M)
            commitOnlyInMinuteViews();
        EstimateContext *estimate = activeEstimateContext();
        if (!estimate)
            return;
        // Only this outcome is told here. Failures were already shown inside RecordToManagement,
        // so a message for Left would come on top of the first.
        if (RecordToManagement(*estimate) == RecordingOutcome::NotRegistered) {
            QApplication::beep();
            showMessage(msg(kNotRegistered), MessageIcon::Exclamation);
        }
    });
}

} // namespace kz
