/*
 * Starts the program: prepares settings and tables, builds the main window, connects the commands
 * and windows of the other modules to it, loads it and runs the event loop. The modules are joined
 * through callbacks and registrations, which have to be in place before MDIForm_Load, since
 * loading may already open an estimate. Many of these callbacks hold a plain pointer to the main
 * window and are valid only while it lives. Main owns the window until it succeeds, then passes it
 * to runMainProgram, which deletes it after the event loop ends.
 */
#include "main_startup.h"

#include "discount_commands.h"
#include "download_commands.h"
#include "price_library_command.h"
#include "template_chooser.h"

#include "common/ui/presentation.h"
#include "program_state.h"
#include "config_tool_menus.h"
#include "rorev.h"

#include "common/start_up_folders.h"
#include "common/field_catalogue.h"
#include "common/folders.h"
#include "common/message_table.h"
#include "common/user_prompts.h"
#include "common/program_end.h"
#include "common/settings_file.h"
#include "common/system_services.h"
#include "common/workbook_files.h"
#include "estimating/minutecolumns/line_sheets.h"
#include "estimating/startup/defined_names.h"
#include "platform/sheet/workbook.h"
#include "platform/sys/memory_reuse.h"
#include "common/pricedb/chooser_list.h"
#include "estimating/pricedbcommands/dbadmin_commands.h"
#include "common/pricedb/windows/new_price_list_check.h"
#include "estimating/estimate/interface_state.h"
#include "common/pricedb/windows/article_attachment_windows.h"
#include "estimating/articles/line_update.h"
#include "common/pricedb/windows/list_art_matrix.h"
#include "estimating/pricedbcommands/article_browser_commands.h"
#include "estimating/pricedbcommands/maintenance_hand_off.h"
#include "common/pricedb/database_prefixes.h"
#include "estimating/commandbar/view_tool_sets.h"
#include "estimating/documents/document_host.h"
#include "browser_drops.h"
#include "reference_browsers.h"
#include "file_tool_commands.h"
#include "main_file_commands.h"
#include "new_quotation_settings.h"
#include "news_windows.h"
#include "release_check.h"
#include "file_care_commands.h"
#include "tender_import_command.h"
#include "bill_of_materials_windows.h"
#include "window_tool_commands.h"
#include "estimating/estimatewindow/lines_to_articles_command.h"
#include "estimating/estimatewindow/reference_replacement.h"
#include "estimating/estimatewindow/group_building.h"
#include "estimating/management/record_commands.h"
#include "estimating/worddocument/estimate_word_document.h"
#include "estimating/estimatewindow/lines_to_group_command.h"
#include "estimating/estimatewindow/modification_dialog.h"
#include "estimating/estimatewindow/environment_commands.h"
#include "estimating/environment/environment_tabs.h"
#include "estimating/environment/environment_variables.h"
#include "common/pricedb/intelligroup.h"
#include "estimating/estimatewindow/alternate_quantities_dialog.h"
#include "estimating/estimatewindow/group_price_window.h"
#include "estimating/estimatewindow/recaps_window.h"
#include "estimating/estimatewindow/sharing_dialog.h"
#include "estimating/estimatewindow/csv_import_command.h"
#include "estimating/estimatewindow/environment_workbook_import.h"
#include "estimating/estimatewindow/parts_list_export.h"
#include "estimating/estimatewindow/scribe_export_command.h"
#include "estimating/estimatewindow/companion_wait.h"
#include "estimating/estimatewindow/view_in_spreadsheet.h"
#include "estimating/estimatewindow/line_sheets_export_command.h"
#include "estimating/estimatewindow/environment_clear_all.h"
#include "estimating/estimatewindow/link_mode.h"
#include "estimating/estimatewindow/options_commands.h"
#include "estimating/options/option_choices.h"
#include "estimating/estimatewindow/panes_toggle.h"
#include "estimating/estimatewindow/sheet_format_commands.h"
#include "estimating/estimatewindow/sheet_print_commands.h"
#include "estimating/estimatewindow/sheet_tool_commands.h"
#include "estimating/estimatewindow/sheet_view_commands.h"
#include "estimating/estimatewindow/poste.h"
#include "estimating/estimatewindow/column_setup_dialog.h"
#include "estimating/estimatewindow/special_column_header_dialog.h"
#include "estimating/estimatewindow/line_sheet_commands.h"
#include "estimating/estimatewindow/row_text_commands.h"
#include "estimating/estimatewindow/row_text_window.h"
#include "estimating/estimatewindow/calculation_sheet_window.h"
#include "estimating/estimatewindow/workbook_import_window.h"
#include "estimating/estimatewindow/quotation_tool_commands.h"
#include "estimating/estimatewindow/minute_menu_commands.h"
#include "estimating/estimatewindow/minute_tool_commands.h"
#include "estimating/estimatewindow/view_switch.h"
#include "estimating/estimatewindow/window_hooks.h"
#include "common/pricedb/windows/group_attachment_windows.h"
#include "estimating/recalc/recalc_tool_commands.h"
#include "estimating/taskcommands/tree_tool_commands.h"
#include "estimating/nomenclature/nomenclature_commands.h"
#include "common/ui/help_and_about.h"
#include "common/ui/qt_prompts.h"
#include "common/ui/window_activation.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <memory>

namespace kz {

namespace {

// The article browser edits an article's text and sheet in the windows the
// estimate windows use for their lines.
void installArticleAttachmentWindows()
{
    ArticleAttachmentWindows &windows = articleAttachmentWindows();
    // Gives back nothing both when the stored text cannot be read and when the window returns no
    // document, so a caller must take an absent value as "leave the article as it is", not as an
    // emptied text.
    windows.editText = [](const QString &caption, const QByteArray &document,
                          QWidget *parent) -> std::optional<QByteArray> {
        RowTextRequest request;
        request.caption = caption;
        // No stored bytes means an article without a text yet, which opens as a blank document;
        // bytes that are present but unreadable take the other branch and are reported.
        if (document.isEmpty()) {
            request.document = office::blankWordDocument();
        } else {
            std::optional<office::WordDocument> read = readStoredDocument(document);
            if (!read) {
                // Stopping here, before the window opens, keeps a blank document from being saved
                // over bytes that could not be read.
                showMessage(msg(1401), MessageIcon::Critical);
                return std::nullopt;
            }
            request.document = *read;
        }
        const std::optional<office::WordDocument> saved = ShowRowText(request, parent);
        if (!saved)
            return std::nullopt;
        return wordDocumentBytes(*saved);
    };
    // A group's Word text is written in the same window.
    groupAttachmentWindows().editText = windows.editText;
    windows.editSheet = [](const QString &caption, const QByteArray &sheet, bool locked,
                           QWidget *parent) -> std::optional<ArticleSheetAnswer> {
        CalculationSheetRequest request;
        request.caption = caption;
        request.sheet = sheet;
        request.locked = locked;
        const std::optional<CalculationSheetAnswer> answer = ShowCalculationSheet(request, parent);
        if (!answer)
            return std::nullopt;
        // The answer is narrowed to what an article can hold: a sheet returning prices alone gets
        // calculation true, one returning prices and a quantity gets false. Price, discount and
        // time are copied in both cases.
        ArticleSheetAnswer article;
        article.sheet = answer->sheet;
        // A sheet that also returns a quantity is kept as a plain sheet.
        article.calculation = answer->prices && !answer->quantity;
        article.price = answer->price;
        article.discount = answer->discount;
        article.time = answer->time;
        return article;
    };
    // Computes a price sheet without showing a window. Bytes that do not load leave the results as
    // constructed, so callers have to look at labels and valid before they use the figures.
    windows.evaluateSheet = [](const QByteArray &bytes, const db::Recordset &article) {
        // The sheet computes in the buffer workbook, where the article's names are defined.
        ArticleSheetResults results;
        // Buffer 0 is borrowed, not owned. Its content is replaced by the load and cleared at the
        // end, so nothing may be kept in it across this call.
        sheet::Workbook &buffer = bufferWorkbook(0);
        if (buffer.fromBytes(bytes) == sheet::SheetError::None) {
            // The names must exist before the recalculation, because the sheet's formulas refer to
            // the article through them; the returns are read only after it, or they would be those
            // of the stored state.
            DefineArticleNames(article);
            buffer.recalcAll();
            const SheetReturns returns = readSheetReturns(buffer, false);
            // The two flags differ when the prices are there but misplaced: a wrongColumn of 2
            // gives labels true and valid false, while 0 or 4 gives true for both. Without prices
            // both are false.
            results.labels = returns.pricesPresent;
            results.valid = returns.pricesPresent && (returns.wrongColumn == 0 || returns.wrongColumn == 4);
            // A missing figure becomes 0, so from here on it cannot be told from a returned zero.
            results.price = returns.price.value_or(0);
            results.discount = returns.discount.value_or(0);
            results.time = returns.time.value_or(0);
        }
        // Runs after a failed load too, so that the next user of the buffer meets neither this
        // article's cells nor its names.
        buffer.clear();
        return results;
    };
    // An inserted IntelliGroup reads the active estimate's variables and hands values back to them.
    installIntelliGroupServices({[] {
                                     EstimateVariablePairs pairs;
                                     if (EstimateContext *estimate = activeEstimateContext()) {
                                         const EnvironmentVariables &variables = environmentVariables(*estimate);
                                         // The pairs are appended in index order, 0 to 99, unused
                                         // entries included, so a pair's position is its
                                         // variable's index. Without an active estimate the list
                                         // stays empty.
                                         for (size_t i = 0; i < 100; ++i)
                                             pairs.append({variables.EnvVarNames[i], variables.EnvVarValues[i]});
                                     }
                                     return pairs;
                                 },
                                 [](sheet::Workbook &book) {
                                     // The estimate is looked up at each call, so the values go to
                                     // the one active at that moment; with none active the answer
                                     // is false and nothing is written.
                                     EstimateContext *estimate = activeEstimateContext();
                                     return estimate && WriteBackGroupVariables(*estimate, book);
                                 }});
    // The update of lines from their databases prices an article by its price sheet the same way.
    installArticlePriceSheet([](const QByteArray &bytes, const db::Recordset &article) {
        // Going through the evaluator installed above makes a line update and the article browser
        // reach the same price for the same sheet.
        const ArticleSheetResults results = articleAttachmentWindows().evaluateSheet(bytes, article);
        // The fields are passed by position, so their order has to follow that of
        // ArticleSheetBlock; price, discount and time could be swapped unnoticed.
        return ArticleSheetBlock{results.labels, results.valid, results.price, results.discount, results.time};
    });
}

} // namespace

// Builds and loads the main window and returns it; the caller owns it and must delete it. An empty
// command line shows the splash, and later the news when due; with an estimate named there, both
// are left out. A ProgramEnd thrown during loading passes through to the caller, and on the way
// out the window and the splash are destroyed.
ROREV *Main(const QString &commandLine)
{
    // The splash closes itself after its time, even while a question of the
    // start waits for the user's answer: it is followed, not assumed.
    QPointer<Presentation> splash;
    if (commandLine.isEmpty()) {
        splash = new Presentation;
        splash->show();
    }
    // A start that ends (a damaged settings or language file) takes its splash along.
    auto dropSplash = qScopeGuard([&splash] { delete splash.data(); });

    sys::keepFreedMemoryForReuse();
    activateWindowsOnPress();
    LoadMessageTable();
    setWorkbookReadBack(true);
    InstallMissingSettingsFiles();
    CheckInstalledVersion();
    StartUpPrologue();
    BuildFieldCatalogue();

    // The presence of the file is enough, its content is not read. ProgramPath must be set by now
    // and end in a separator, since the name is appended directly.
    NoCommunication = QFile::exists(ProgramPath + QStringLiteral("NOCOM.INF"));
    // Lets the pending events run, so that the splash can paint before the long construction below
    // holds up the thread.
    QCoreApplication::processEvents();

    // Qt stacks override cursors, so this one needs exactly one restore: in the ProgramEnd handler
    // or near the end of a successful start.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto mainWindow = std::make_unique<ROREV>();
    installMainWindowFileCommands(*mainWindow);
    // The order of the registrations below matters: several modules register for the same tools in
    // different views. The remarks between the calls mark places where moving a line would change
    // which command answers.
    registerFileToolCommands(*mainWindow);
    registerTaskTreeToolCommands();
    registerViewToolCommands();
    registerLinkCommand();
    registerEnvironmentSheetCommands();
    registerPanesToolCommands();
    registerSheetToolCommands();
    // The quotation's own edit commands come before the sheet's generic ones in views A and B.
    registerQuotationToolCommands();
    registerSheetFormatCommands();
    registerSheetPrintCommands();
    registerCsvImportCommand();
    registerScribeExportCommands();
    registerCompanionCommands();
    registerViewInSpreadsheetCommand();
    registerLineSheetsExportCommand();
    registerEnvironmentWorkbookImportCommand();
    registerPartsListExportCommand();
    registerEnvironmentClearAllCommand();
    registerOptionCommands();
    registerColumnSetupCommands();
    registerSpecialColumnCommands();
    registerLineSheetCommands();
    registerRowTextCommands();
    registerWorkbookImportCommand();
    // Addresses are passed, not values, because both variables are filled from the registry only
    // after the window has loaded.
    installUpdateNoticeValues(&AdminDisplay, &AdminAllow);
    // The bar is fetched through the frame when a command needs it, not at registration.
    registerMinuteToolCommands([frame = mainWindow.get()] { return &frame->commandBar().bar(); });
    // After the minute's grid-line row, which leaves the sheets of views A and B to it.
    registerSheetViewCommands();
    // The function itself is handed over, so each command can ask for the estimate active when it
    // runs; calling it here would fix the answer before an estimate is open.
    registerRecalcToolCommands(&activeEstimateContext);
    registerEnvironmentCommands();
    registerAlternateQuantityCommands();
    registerRecapCommands();
    registerGroupPriceCommands();
    registerSharingCommands();
    // After the rows it leaves the other views to.
    registerMinuteMenuCommands();
    registerLinesToArticlesCommand();
    registerReferenceReplacementCommand();
    registerLinesToGroupCommand();
    registerGroupBuildingCommand();
    registerManagementRecordCommands();
    registerWordDocumentCommands();
    registerNewQuotationSettingsCommand(*mainWindow);
    installArticleRequestDialog(&ModifAutoOverDatabases);
    // After the minute's rows, which it takes over in view N.
    registerNomenclatureCommands();
    registerWindowToolCommands(*mainWindow);
    registerFileCareCommands(*mainWindow);
    registerTenderImportCommand(*mainWindow);
    registerBillOfMaterialsCommands(*mainWindow);
    registerArticleBrowserCommands([frame = mainWindow.get()]() -> QWidget * { return frame; });
    registerDiscountCommands([frame = mainWindow.get()]() -> QWidget * { return frame; });
    registerPriceLibraryCommand();
    registerDownloadCommands([frame = mainWindow.get()]() -> QWidget * { return frame; });
    installArticleAttachmentWindows();
    registerDatabaseMaintenanceCommands();
    registerDatabaseAdministrationCommands([frame = mainWindow.get()]() -> QWidget * { return frame; });
    BuildConfigToolTable();
    BuildConfigToolMenus(*mainWindow);
    // Both conditions are functions, so the check sees their state when it asks and not that of
    // the start. The windows count as disabled only at the value -1.
    installNewPriceListCheck(new NewPriceListCheck(
        *mainWindow, {[] { return NoCommunication; }, [] { return WindowsDisabled == -1; }}));
    LoadDatabasePrefixes();
    // The windows wait while a help or news page is unpacked.
    HelpUnpacking = [](bool unpacking) { SetWindowsEnabled(unpacking ? 0 : -1); };
    installWindowHooks();
    installBrowserDrops([frame = mainWindow.get()]() -> QWidget * { return frame; });
    installReferenceBrowsersOfProgram([frame = mainWindow.get()]() -> QWidget * { return frame; });
    installOpenBrowsersRefresh(&RefreshOpenBrowsers);
    mainWindow->commandBar().dispatcherHost.switchToWindow = &switchToEstimateWindow;
    mainWindow->commandBar().dispatcherHost.openRecentFile = [frame = mainWindow.get()](const QString &key) {
        openRecentFileCommand(*frame, key);
    };
    // Releasing the unique_ptr at the end does not change the address, so callbacks holding this
    // pointer stay valid after Main returns, until runMainProgram deletes the window.
    ROREV *frame = mainWindow.get();
    // Called with the slot of each estimate window to be created. The services are built anew
    // every time, because they are moved into the window, and they reach back to the main window's
    // bar and help menu.
    documentHost().createEstimateWindow = [frame](int slot) -> RegisteredEstimateWindow * {
        MainWindowServices services;
        services.showPopUpTool = [frame](const QString &toolId) { frame->commandBar().bar().popUpMenu(toolId); };
        services.commandBar = [frame] { return &frame->commandBar().bar(); };
        services.helpItem = [frame](int index) { MnuHelpItem_Click(*frame, index); };
        return createEstimateWindow(slot, frame->mdiArea(), std::move(services));
    };
    documentHost().chooseDefaultEstimate = &chooseTemplateEstimate;
    // Holds a guarded pointer because it runs later, when the window may be gone; it then does
    // nothing. A living splash receives it, an already closed one leaves it to a zero timer that
    // fires once events are processed, and a start with a command line does not use it.
    const auto showNews = [window = QPointer<ROREV>(frame)] {
        if (window)
            ShowNewsWindowWhenDue(window);
    };
    // A splash already gone (its time ran out during a question of the
    // start) hands the news to the main window's first pass instead.
    if (splash)
        splash->newsWhenDue = showNews;
    else if (commandLine.isEmpty())
        QTimer::singleShot(0, frame, showNews);
    // Hands over null when there was no splash or it has already closed itself.
    mainWindow->setSplash(splash);
    // The window shows once MDIForm_Load knows that no other instance runs.
    try {
        // The callbacks set above are needed from here on, because an estimate named on the
        // command line is opened during this call.
        mainWindow->MDIForm_Load(commandLine);
    } catch (const ProgramEnd &) {
        // The cursor belongs to the application and not to the window, so unwinding would not
        // reset it.
        QApplication::restoreOverrideCursor();
        throw;
    }

    // The administrator lock of the options dialog.
    const QString lockKey = QStringLiteral("adminkz\\locking");
    // The values decoded here are what installUpdateNoticeValues sees through its two pointers;
    // both are read again at every start.
    AdminDisplay = decodeAdminDisplay(ReadRegistryDword(HKEY_CLASSES_ROOT, lockKey, QStringLiteral("DISPLAY"), -888));
    AdminAllow = decodeAdminAllow(ReadRegistryDword(HKEY_CLASSES_ROOT, lockKey, QStringLiteral("ALLOW"), -888));
    // The maker's update page is read in the background while the user works.
    startReleaseCheck(*mainWindow);

    // Tested again because a question asked during loading may have outlasted the splash.
    if (splash)
        splash->KeepMeOnTop();
    QApplication::restoreOverrideCursor();

    // Rewrites the settings when they carry another version than the running program. The stored
    // text is trimmed and put in upper case first, so " 1.0b " equals "1.0B" and causes no write.
    // A start that ended during loading does not get this far and leaves the file alone.
    if (Settings.SettingsFileVersion.trimmed().toUpper() != versionText())
        WriteSettingsFile();
    // The start has succeeded, so the splash may stay and close itself in its own time; every
    // earlier exit deletes it, or does nothing if it is already gone.
    dropSplash.dismiss();
    return mainWindow.release();
}

// Runs the program from the prompts to the exit code. The prompts are installed before Main, since
// the start itself may ask questions. The window is deleted before returning, while the caller's
// QApplication still exists, as Qt requires of widgets. If Main throws, the event loop is never
// entered and the exception goes on to the caller.
int runMainProgram(QApplication &app)
{
    // Static, so that the address given to setPrompts stays valid after this function has
    // returned.
    static QtPrompts qtPrompts;
    setPrompts(&qtPrompts);
    QStringList arguments = app.arguments();
    // The first argument is the program itself; left in, it would be taken for an estimate to open
    // and the command line would never be empty.
    arguments.removeFirst();
    // The arguments are joined with a space because a path given without quotes arrives in pieces:
    // "My" and "Job.DEV" become "My Job.DEV" again. Without arguments the result is empty, which
    // Main takes as a plain start.
    ROREV *mainWindow = Main(arguments.join(QLatin1Char(' ')).trimmed());
    const int code = app.exec();
    delete mainWindow;
    return code;
}

} // namespace kz
