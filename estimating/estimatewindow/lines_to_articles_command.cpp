/*
 * Runs two commands of the minute that exchange lines with price databases: one records the
 * selected lines as articles of a chosen database, the other writes lines back into the articles
 * they came from. Both find the range of lines, refuse early when no line has a usable key, fill a
 * run structure with the line bounds and with callbacks for the questions, and hand it to the
 * routine doing the work. The routine's results in that structure decide the closing message, the
 * save flag and the refresh of open browsers, which goes through one shared function installed
 * from outside.
 */
#include "lines_to_articles_command.h"

#include "line_update_command.h"
#include "minute_menu_commands.h"
#include "minute_view.h"
#include "poste.h"

#include "common/databases/rights_and_discounts.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "estimating/commandbar/command_dispatcher.h"
#include "common/pricedb/windows/database_chooser.h"
#include "common/pricedb/windows/small_dialogs.h"
#include "estimating/estimate/estimate_context.h"
#include "estimating/estimate/interface_state.h"
#include "estimating/estimate/window_registry.h"
#include "estimating/minute/lines_to_articles.h"
#include "estimating/minute/minute_cursor.h"
#include "estimating/minute/minute_edit_menu.h"
#include "estimating/minute/minute_grid.h"
#include "estimating/minute/minute_selection.h"
#include "estimating/minutecolumns/minute_column_descriptor.h"
#include "platform/db/database.h"
#include "platform/db/location.h"
#include "platform/sheet/workbook.h"

namespace kz {

namespace {

// Holds the one refresh function that installing and calling share. As a local static it is built
// on first use, so it can be installed at whatever point of start-up; until then it is empty.
OpenBrowsersRefresh &openBrowsersRefreshSlot()
{
    static OpenBrowsersRefresh refresh;
    return refresh;
}

// Whatever answer is not Yes counts as a refusal, so a callback built on this returns true just
// for an explicit Yes.
bool ask(const QString &text, const QString &title = {}, int defaultButton = 1)
{
    return showMessage(text, MessageIcon::Question, title, MessageButtons::YesNo, defaultButton) == MessageAnswer::Yes;
}

// The warning of a range whose lines have nothing to record (`fromSource`:
// nothing to write back, the lines having no source).
void showNoKeyWarning(bool severalLines, const QString &userCaption, bool fromSource)
{
    QString text = severalLines ? msg(5227) + QLatin1Char('\r') + msg(2330) : msg(3900) + QLatin1Char('\r') + msg(2327);
    text += QLatin1Char(' ') + userCaption + msg(543);
    if (fromSource)
        text += QLatin1Char('\r') + msg(severalLines ? 5161 : 5160);
    showMessage(text, MessageIcon::Exclamation);
}

} // namespace

// Replaces the function installed before, if there was one; installing an empty one switches the
// refresh off.
void installOpenBrowsersRefresh(OpenBrowsersRefresh refresh)
{
    openBrowsersRefreshSlot() = std::move(refresh);
}

// Does nothing while no function is installed, so the commands can call it without checking first.
void refreshOpenBrowsers(const QString &fileName, int folder, bool adding)
{
    if (const OpenBrowsersRefresh &refresh = openBrowsersRefreshSlot())
        refresh(fileName, folder, adding);
}

// A check that fails returns before the run starts and without reloading the grid. Once
// RecordLinesAsArticles has returned, the grid is reloaded whatever the outcome, as lines may have
// been handled before a stop.
void RecordSelectedLinesAsArticles(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *owner)
{
    const std::optional<MinuteCommandRange> range = minuteCommandRange(estimate, grid, true);
    if (!range)
        return;
    const int first = range->first, last = range->last;
    // Lines a configuration tool made belong to that tool's database.
    if (OnAconfig(estimate, grid, first, last) != 0) {
        showMessage(msg(3313), MessageIcon::Information, msg(2386));
        return;
    }
    const MinuteGridState &gridState = minuteGridState(estimate);
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    // The caption shown for the user-defined key field; the warning, the overwrite dialog and the
    // progress panel need it to name that field as the user sees it.
    const QString userCaption = columns[size_t(MinuteField::UserDefinedField)].ShownFieldName;

    // Lines without any key cannot become articles.
    const MinuteLineKeys keys = countLineKeys(estimate, *range);
    // One line with a key is enough to go on: a range mixing lines with and without keys is not
    // refused here.
    if (keys.withKey == 0) {
        showNoKeyWarning(first != last, userCaption, false);
        return;
    }

    // The database that receives them.
    const std::optional<ChosenDatabaseFile> chosen = chooseDatabaseFile(QStringLiteral("XDB"), owner);
    if (!chosen)
        return;
    const QString fileName = chosen->fileName, folder = chosen->folder;
    // The extension alone decides, compared in upper case, so "stock.vdb" counts as virtual. The
    // answer selects which right is looked up and rules out editing in place.
    const bool isVirtual = fileName.toUpper().endsWith(QLatin1String(".VDB"));
    const QString right = GetUserRights(folder, isVirtual ? QStringLiteral("VIRTUAL") : QStringLiteral("ARTICLES"));
    if (right == QLatin1String("RO")) {
        showMessage(msg(6891), MessageIcon::Exclamation, msg(2247));
        return;
    }

    // Created after the chooser and the refusals, and held until the function returns, so it also
    // covers the questions asked during the run and the grid reload.
    const WindowsDisabledGuard disabled;
    LinesToArticlesRun run;
    run.TaskCode = range->task;
    run.FirstLine = first;
    run.LastLine = last;
    // A folder number of zero or less becomes folder 1; the refresh of the browsers later takes
    // its folder from this same field.
    run.folder = chosen->folderNumber > 0 ? chosen->folderNumber : 1;
    run.fileName = fileName;
    run.path = db::databaseLocation(folder, fileName);
    // Editing in place needs both an ordinary database and the exact right RWEP.
    run.editInPlace = !isVirtual && right == QLatin1String("RWEP");
    // The state field is a number used as a flag, with -1 standing for true, hence the comparison.
    run.kindsAsColumns = gridState.ThereAreRowInColsShown == -1;
    run.estimate = lineUpdateContext(estimate);
    // The questions travel as callbacks so that the run can put them at the moment they arise;
    // true means the user said Yes.
    run.confirmDatedTarget = [] {
        return ask(msg(3791) + QStringLiteral("\r\n") + msg(3182) + QStringLiteral(" \r\n") + msg(1055)
                       + QStringLiteral("\r\n\r\n") + msg(2167),
                   {}, 2);
    };
    run.replaceArticleWithSheet = [] {
        return ask(msg(3709) + QStringLiteral("\r\r") + msg(3196) + QStringLiteral("\r\r") + msg(3526), msg(3530), 2);
    };
    run.replaceSingleArticle = [] { return ask(msg(3711)); };
    // The dialog trades its values through the global Dialog variables: the keys of the article
    // must be in them before the dialog is built, and the choice is read back from DialogAnswer
    // after it closes.
    run.overwrite = [owner, userCaption](const ArticleKeys &keys) {
        DialogAnswer = keys.description;
        DialogAnswer2 = keys.reference;
        DialogAnswer3 = keys.family;
        DialogAnswer4 = keys.supplier;
        DialogMode = keys.userField;
        OverWriteArticles dialog(userCaption, owner);
        dialog.exec();
        bool number = false;
        const int answer = DialogAnswer.trimmed().toInt(&number);
        // Text that is not a number, or a number outside 0 to 2 such as 3, becomes LeaveAll, the
        // answer that overwrites nothing.
        return number && answer >= 0 && answer <= 2 ? OverwriteAnswer(answer) : OverwriteAnswer::LeaveAll;
    };
    run.confirmEditInPlace = [] {
        return ask(msg(6894) + QStringLiteral("\r\n\r\n") + msg(6105), msg(2246));
    };
    run.transferDocument = [] { return ask(msg(3952) + QStringLiteral("\r\r") + msg(6823), msg(2372)); };
    run.transferSheet = [] { return ask(msg(7229) + QStringLiteral("\r\r") + msg(6823)); };
    run.recordLinesWithoutSource = [] {
        return ask(msg(5226) + QLatin1Char('\r') + msg(2331) + QStringLiteral("\r\r") + msg(6063), msg(1382));
    };
    // The line being written, on a panel the user cannot close.
    ShowRecord panel(userCaption, owner);
    panel.setWindowTitle(msg(4688));
    panel.setTitle(msg(4688));
    // Holds panel and run by reference, so it may be called just while RecordLinesAsArticles runs,
    // when both are alive. The panel appears with the first line reported; a run that reports none
    // does not show it.
    run.showing = [&panel, &run, folder](int line, const ArticleKeys &keys) {
        if (!panel.isVisible())
            panel.show();
        panel.showRecord(keys.description, keys.reference, keys.family, keys.supplier, keys.userField, line, run.fileName,
                         folder);
        // Painted at once, because the event loop need not turn between two lines and an ordinary
        // update would wait for it.
        panel.repaint();
    };
    const LinesToArticlesOutcome outcome = RecordLinesAsArticles(estimate, run);
    panel.finish();
    if (!run.Message.isEmpty())
        showMessage(run.Message, run.Warning ? MessageIcon::Exclamation : MessageIcon::Critical,
                    run.Message.startsWith(msg(3308)) ? msg(5268) : QString());
    // A run that ended as Written but recorded nothing leaves the save flag and the open browsers
    // alone.
    if (outcome == LinesToArticlesOutcome::Written && run.Recorded > 0)
        estimate.SetNeedToSave();
    // Whatever was written shows at once in the browsers open on the database.
    if (outcome == LinesToArticlesOutcome::Written && run.Recorded > 0)
        refreshOpenBrowsers(run.fileName, run.folder, true);
    grid.reloadAt(range->row, range->column, range->selectionToRestore());
}

// Takes the same course as recording, without a chooser: the databases come from the sources noted
// on the lines, so rights and missing files are settled during the run, through the callbacks.
void UpdateSelectedSourceArticles(EstimateContext &estimate, MinuteEditGrid &grid, QWidget *)
{
    const std::optional<MinuteCommandRange> range = minuteCommandRange(estimate, grid, true);
    if (!range)
        return;
    const int first = range->first, last = range->last;
    const MinuteColumnLayout &columns = columnLayouts(estimate).MinuteColumns;
    const QString userCaption = columns[size_t(MinuteField::UserDefinedField)].ShownFieldName;

    // Lines that came from no database, or without a key, have no article to update.
    if (countLineKeys(estimate, *range).withKeyAndSource == 0) {
        showNoKeyWarning(first != last, userCaption, true);
        return;
    }

    const WindowsDisabledGuard disabled;
    SourceUpdateRun run;
    run.TaskCode = range->task;
    run.FirstLine = first;
    run.LastLine = last;
    run.estimate = lineUpdateContext(estimate);
    // Turns the folder number of a source into the path the run needs to find the database.
    run.folderPath = [](int folder) { return withSlash(PathTable.value(folder).trimmed()); };
    run.rights = [](const QString &folder) { return GetUserRights(folder, QStringLiteral("ARTICLES")); };
    run.sourceMissing = [](const QString &path, bool dated) {
        QString text = msg(4123) + QLatin1Char(' ') + path + QLatin1Char(' ') + msg(4935);
        if (dated)
            text += QStringLiteral("\r\n\r\n") + msg(5889) + QStringLiteral("\r\n") + msg(1363);
        return ask(text + QStringLiteral("\r\r") + msg(6065));
    };
    // Tells the user and returns true without asking, the value a Yes gives in the neighbouring
    // callbacks.
    run.sourceNotAllowed = [](const QString &) {
        showMessage(msg(7511), MessageIcon::Exclamation);
        return true;
    };
    // On the last line nothing is left to go on with, so the user is just told and the answer is
    // false; on an earlier line the user decides.
    run.readOnly = [](const QString &path, bool lastLine) {
        if (lastLine) {
            showMessage(msg(6890) + QLatin1Char(' ') + path, MessageIcon::Exclamation, msg(2247));
            return false;
        }
        return ask(msg(6890) + QLatin1Char(' ') + path + QStringLiteral("\r\n\r\n") + msg(2088), msg(2247), 2);
    };
    run.openingFailed = [](const QString &question) { return ask(question); };
    run.articleNotFound = [] { return ask(msg(3701) + QStringLiteral("\r\r") + msg(6060)); };
    run.replaceArticleWithSheet = [] {
        return ask(msg(3709) + QStringLiteral("\r\r") + msg(3196) + QStringLiteral("\r\r") + msg(3526), msg(3530), 2);
    };
    run.transferDocument = [] { return ask(msg(3952) + QStringLiteral("\r\r") + msg(6823), msg(2372)); };
    run.transferSheet = [] { return ask(msg(7229) + QStringLiteral("\r\r") + msg(6823)); };
    UpdateSourceArticles(estimate, run);
    if (!run.Message.isEmpty())
        showMessage(run.Message, run.Warning ? MessageIcon::Exclamation : MessageIcon::Critical);
    if (run.Updated > 0)
        estimate.SetNeedToSave();
    // One run can touch several databases, so each one noted is refreshed in turn, with adding
    // false because existing articles were updated.
    for (const auto &[fileName, folder] : run.refreshed)
        refreshOpenBrowsers(fileName, folder, false);
    grid.reloadAt(range->row, range->column, range->selectionToRestore());
}

void registerLinesToArticlesCommand()
{
    commandRegistry().add(QStringLiteral("ID_Actualiserarticle(s)enbase"), "M", [] {
        // With no active window, or one of another kind, the cast gives null and the command does
        // nothing, as it does outside view M.
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || WhereAmI() != View::M)
            return;
        // Must come before the grid is built and the range read, or the command would work on the
        // lines as they were before the pending entry.
        commitOnlyInMinuteViews();
        MinuteViewEditGrid grid(window->estimate(), window->minuteView());
        UpdateSelectedSourceArticles(window->estimate(), grid, window);
    });
    commandRegistry().add(QStringLiteral("ID_Enregistrerarticle(s)senbase"), "M", [] {
        auto *window = dynamic_cast<Poste *>(activeEstimateWindow());
        if (!window || WhereAmI() != View::M)
            return;
        commitOnlyInMinuteViews();
        MinuteViewEditGrid grid(window->estimate(), window->minuteView());
        RecordSelectedLinesAsArticles(window->estimate(), grid, window);
    });
}

} // namespace kz
