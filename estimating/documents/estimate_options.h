#pragma once
// The options of an estimate: the settings of its window that live inside the
// estimate database, numeric ones in `OptionsTable` and texts in
// `OptionsTextTable`, one row per label. They are read once when the window
// opens (LoadEstimateOptions) and written back by every save
// (writeEstimateOptions); in between the window's values are the truth.
//
// The vocabulary (each label, what loading does with a missing or
// out-of-range value, how saving writes it) is one table in the .cpp. Values
// are kept by label in the form the file stores them ("Not_PrecisionDisplayed"
// stays inverted, flags are -1 / 0); the values that belong to a subsystem
// (kind coefficients, level fonts, environment variables, grid fonts and
// column layouts) go to that subsystem's state (OptionTargets).
//
// Reading follows a continue-on-error rule: a missing row or an unreadable
// value changes nothing and shows nothing, unless the table names a value for
// a missing row. Writing is find-or-add, and a failed row never stops the step.

#include "estimating/estimate/estimate_document_state.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "estimating/recalc/estimate_rates.h"
#include "estimating/tasktree/task_tree_view.h"
#include "platform/db/database.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

namespace kz {

// Where the options that belong to a subsystem are read into and written
// from: the states of one open estimate (optionTargets()), or a test's own.
struct OptionTargets
{
    EstimateRates &rates;
    TreeLevelFonts &levelFonts;
    EnvironmentVariables &variables;
    ColumnLayouts &layouts;
};

OptionTargets optionTargets(EstimateContext &estimate);

// The remembered print area of the bill sheet (one for the program).
extern QString BillPrintArea;

// Loads the options of the estimate database at `path` into `options` and
// `slot`, upgrades an estimate of an older release and reads the stored
// column layouts. False when the database cannot be opened or its upgrade
// fails (the message has been shown). Sets "Error_In_File" to -1 in the file when the row exists:
// the file is then marked as the working copy of an open window.
bool LoadEstimateOptions(const QString &path, EstimateOptions &options, const OptionTargets &slot);

// Reads the options named in `labels` (whole labels: "Shared_SizeLevel_3",
// "NameENV07") from another estimate's `database` into `options` and `slot`,
// each with the conversion and range fix the table gives it: a missing label
// leaves the held value, or sets the table's value for a missing row. The
// parameter load takes its groups through it.
void readOptionsByLabel(db::Database &database, const QStringList &labels, EstimateOptions &options,
                        const OptionTargets &slot);

// Writes every option of `options` and `slot` into `database` (the option step
// of a save), "Error_In_File" as -1. Applies the corrections saving makes to
// the held values (for example "Arrondi_Word" below 1 becomes 1).
void writeEstimateOptions(db::Database &database, EstimateOptions &options, const OptionTargets &slot);

// One numeric option of an open database: 0 when the row is missing and on any
// error; its twin writes find-or-add and ignores every error.
double ReadOptionValue(db::Database &database, const QString &label);
void WriteOptionValue(db::Database &database, const QString &label, double value);

} // namespace kz
