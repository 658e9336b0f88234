// The commands of the report window's bar: the tool-click and combo events.
#include "report_gen.h"
#include "letters_sums.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/sheettools/sheet_printing.h"
#include "common/ui/help_and_about.h"
#include "common/user_prompts.h"
#include "common/window_helpers.h"
#include "platform/sheetview/sheet_geometry.h"
#include "platform/sheetview/sheet_view.h"
#include "reports/engine/profile_record.h"

#include <QApplication>
#include <QFile>
#include <QScopedValueRollback>

namespace kz::report {

namespace {

// Turns tool clicks and combo choices into changes of the report's flags, settings and type, then
// has the report built again where its content is affected. Both event handlers leave at once
// while IgnoreToolEvents is set and set it for their own run, so the checks they put on tools do
// not come back as new commands. The state is changed first and rebuild() called last, since it
// hands the work to Timer1. Entering or leaving the minutes-only report, a reset and an error also
// delete the generic profile and clear the same three layout flags, so that the next build does
// not start from the earlier layout.
constexpr int kResetQuestion = 2662;
constexpr int kNotYetThere = 9940;
constexpr int kMinutesQuestion = 4110;
constexpr int kLeaveMinutesQuestion = 4119;
constexpr int kLoseLayout = 6801;

// The ids are read as UTF-8 because one of them, "ID_ZoomArrière", holds an accented letter. The
// comparison is case-sensitive.
bool is(const QString &id, const char *literal)
{
    return id == QString::fromUtf8(literal);
}

// Anything but Yes counts as a refusal. Callers that pass 1 move the default away from button 2.
bool askYesNo(const QString &text, const QString &title = {}, int defaultButton = 2)
{
    return showMessage(text, MessageIcon::Question, title, MessageButtons::YesNo, defaultButton)
        == MessageAnswer::Yes;
}

// Toggles set from the new state of their tool, then a rebuild.
struct StateToggle
{
    const char *id;
    // A pointer to member, so that one static table serves any window: the flag is reached through
    // this->* when the id matches.
    bool ReportGen::*flag;
};

} // namespace

// Nothing is built before this returns. The flags and m_type must already hold their new values
// when it is called.
void ReportGen::rebuild()
{
    // Set again once the new report is shown and checked.
    Timer4IsOver = false;
    LockMainBar();
    Timer1.start();
}

void ReportGen::notYetThere(const QString &toolId)
{
    // An id without a tool, or a tool without a tip, is shown by the id itself.
    const bar::Tool *tool = m_bar.tool(toolId);
    showMessage(msg(kNotYetThere).arg(tool && !tool->toolTip().isEmpty() ? tool->toolTip() : toolId),
                MessageIcon::Information, msg(3986));
}

void ReportGen::toggleOption(bool &flag, int row, const QString &toolId)
{
    // The new state comes from the flag, not from the tool, and goes to the stored setting, the
    // member behind the reference and the tool's check, so the three agree. With NSZeroOn false, a
    // click stores true, sets the member and checks the tool. The id must name a tool of the bar.
    const bool on = !flag;
    setSetting(row, on);
    flag = on;
    m_bar.tool(toolId)->setChecked(on);
    rebuild();
}

void ReportGen::zoomBy(bool in)
{
    const int current = m_view->viewScale();
    const int next = in ? zoomedIn(current) : zoomedOut(current);
    // Zero means there is no further step in that direction: the scale stays and the user hears a
    // beep.
    if (next == 0) {
        QApplication::beep();
    } else {
        m_view->setViewScale(next);
        ArrangeWindow();
    }
    // Read back from the view, so it holds the scale really in force, also after a beep.
    SavedZoom = m_view->viewScale();
}

void ReportGen::closeReport()
{
    // Qt stacks override cursors, so this one needs its own restore before the window closes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LockMainBar();
    WaitSeconds(0.5f);
    QApplication::restoreOverrideCursor();
    close();
}

void ReportGen::SSActiveToolBars1_ToolClick(const QString &id)
{
    // Checks set by code while the tools are refreshed also arrive as clicks and must not act as
    // commands.
    if (IgnoreToolEvents || FormatToolsRefreshing)
        return;
    // Put back on each of the early returns below as well as at the end.
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    KeepMasked = false;
    bar::Tool *tool = m_bar.tool(id);
    // An id without a tool counts as not pressed.
    const bool pressed = tool && tool->isChecked();

    // These flags take the state the click gave the tool. They are not stored as settings here,
    // unlike the options that go through toggleOption.
    static const StateToggle kStateToggles[] = {
        {"ID_HideK", &ReportGen::HideKOn},
        {"ID_HideMinutes", &ReportGen::HideMinutesOn},
        {"ID_HideVAT", &ReportGen::HideVATOn},
        {"ID_ShowHideBord", &ReportGen::DisplayAllTheBordLines},
        {"ID_Showgrouped", &ReportGen::ShowGroupedOn},
        {"ID_LabelsInsteadOfNumbers", &ReportGen::LabelsInsteadOfNumbersOn},
    };
    for (const StateToggle &toggle : kStateToggles)
        if (is(id, toggle.id)) {
            this->*toggle.flag = pressed;
            return rebuild();
        }
    if (is(id, "ID_ShowGrid")) {
        ShowTheGridOnReport = pressed;
        // The display is read, changed and set back as a whole, which keeps its other options. The
        // grid shows at once, so a rebuild follows for the minutes-only type alone.
        sheet::SheetDisplay display = m_view->display();
        display.gridLines = pressed;
        m_view->setDisplay(display);
        setSetting(settingsRow::kShowGrid, pressed);
        if (m_type.ShowOnlyTheMinutes)
            rebuild();
    } else if (is(id, "ID_NSZero")) {
        toggleOption(NSZeroOn, settingsRow::kNSZero, id);
    } else if (is(id, "ID_OneDetail")) {
        toggleOption(OneDetailOn, settingsRow::kOneDetail, id);
    } else if (is(id, "ID_DisplayRef")) {
        toggleOption(DisplayRefOn, settingsRow::kDisplayRef, id);
    } else if (is(id, "ID_MaskDetail")) {
        toggleOption(MaskDetailOn, settingsRow::kMaskDetail, id);
    } else if (is(id, "ID_Percent")) {
        // Bit 0x800 of EnvirWord skips the question. Without it a refusal leaves PercentOn and its
        // setting as they were.
        if ((m_handOff.EnvirWord & 0x800) == 0
            && !askYesNo(msg(1417) + QStringLiteral("\r\r") + msg(1353) + QStringLiteral("\r\r") + msg(6808),
                         msg(1482), 1))
            return;
        toggleOption(PercentOn, settingsRow::kPercent, id);
    } else if (is(id, "ID_NoGroup")) {
        // Switching the option off needs no confirmation; the question below concerns switching it
        // on.
        if (NoGroupOn)
            return toggleOption(NoGroupOn, settingsRow::kNoGroup, id);
        if (!m_type.MinutesInBillType
            && !askYesNo(msg(4117) + QStringLiteral("\r\r") + msg(6101), msg(2121), 1)) {
            // Refused: setting, flag and tool are all put to off, because the click may already
            // have checked the tool.
            setSetting(settingsRow::kNoGroup, false);
            NoGroupOn = false;
            tool->setChecked(false);
            return;
        }
        toggleOption(NoGroupOn, settingsRow::kNoGroup, id);
    } else if (is(id, "ID_PVValid")) {
        showMessage(msg(5988), MessageIcon::Information, msg(5654));
        // Clears the setting that "ID_PRValid" sets. The row is written directly in Book(2), and
        // just when the settings sheet exists there.
        if (Book(2).sheetCount() >= kSettingsSheet)
            Book(2).setNumber(kSettingsSheet, settingsRow::kShowWithoutRebuild, 1, 0);
    } else if (is(id, "ID_PRValid")) {
        showMessage(msg(1126) + QStringLiteral("\r\r") + msg(1069), MessageIcon::Information, msg(5267));
        setSetting(settingsRow::kShowWithoutRebuild, true);
    } else if (is(id, "ID_Reinit")) {
        if (askYesNo(msg(kResetQuestion)))
            ResetReport();
    } else if (is(id, "ID_Fermer")) {
        closeReport();
    } else if (is(id, "ID_CalcPV")) {
        RequestMainProgramAndEnd(false, false, false);
    } else if (is(id, "ID_Formatnombre")) {
        RequestMainProgramAndEnd(false, true, false);
    } else if (is(id, "ID_ZoomAvant")) {
        zoomBy(true);
    } else if (is(id, "ID_ZoomArrière")) {
        zoomBy(false);
    } else if (is(id, "ID_Imprimer")) {
        printReport(false);
    } else if (is(id, "ID_PrintPreview")) {
        printReport(true);
    } else if (is(id, "ID_Export")) {
        exportToExcel();
    } else if (is(id, "ID_SendMail")) {
        sendByMail();
    } else if (is(id, "ID_Word")) {
        exportToWord();
    } else if (is(id, "ID_Macro")) {
        showMacroDialog();
    } else if (id.startsWith(QLatin1String("ID_Macro")) && id.mid(8).toInt() >= 1 && id.mid(8).toInt() <= 10) {
        // "ID_Macro" is 8 characters long, so "ID_Macro3" gives 3 and launches index 2. The plain
        // "ID_Macro" is caught by the branch before, and a suffix that is no number reads as 0 and
        // falls through.
        LaunchAMacro(id.mid(8).toInt() - 1);
    } else if (m_layoutView->isVisible() && (is(id, "ID_InsertPageBreak") || is(id, "ID_Supprimertouslessauts"))) {
        // The back page's own separators while it is edited.
        runLayoutCommand(id, pressed);
    } else if (is(id, "ID_RecordProfil")) {
        RecordProfile(false);
        m_view->setEnabled(true);
        m_view->setFocus();
    } else if (is(id, "ID_LoadProfil")) {
        chooseProfile();
    } else if (is(id, "ID_ApplyCurrentValues") && !m_type.spreadsheetType()) {
        AskKeepManualPageBreaks();
    } else if (is(id, "ID_Photo")) {
        takeSnapshot();
    } else if (is(id, "ID_Album")) {
        showAlbum();
    } else if (is(id, "ID_Lock")) {
        lockReport();
    } else if (is(id, "ID_ConfPrinter") || is(id, "ID_PageSetup")) {
        configPrinter();
    } else if (is(id, "ID_InsertPageBreak")) {
        // Reached when the layout view is hidden; while it is visible, the earlier branch takes
        // this id and "ID_Supprimertouslessauts" first.
        InsertManualPageBreak();
    } else if (is(id, "ID_Supprimertouslessauts")) {
        RemoveAllPageBreaks();
    } else if (is(id, "ID_Letters")) {
        LettersSums dialog(m_settings, Book(2), this);
        if (dialog.exec() == QDialog::Accepted)
            RemoveAllPageBreaks();
    } else if (is(id, "ID_MatchTree") || is(id, "ID_Conformer")) {
        chooseBranches(is(id, "ID_Conformer"));
    } else if (is(id, "ID_Help")) {
        ShowEnterpriseHelp();
    } else if (is(id, "ID_CalcEditor")) {
        runWorkbookDesigner();
    } else if (is(id, "ID_Refresh")) {
        if (m_type.ShowSpreadSheetEdition)
            RefreshKeepingView(false);
    } else if (is(id, "ID_Interligne")) {
        chooseLineSpacing();
    } else if (is(id, "ID_FormatMinutes")) {
        setUpDetailColumns();
    } else if (is(id, "ID_LastPage")) {
        // No command of its own.
    } else if (is(id, "ID_SpecialData")) {
        EditColumnScript();
    } else if (is(id, "ID_DefineFamilies")) {
        EditFamilyTable();
    } else if (runLayoutCommand(id, pressed)) {
        // A command of the page being edited.
    } else if (tool) {
        // The last resort: a tool no branch has taken gets the message, while an id without a tool
        // is ignored.
        notYetThere(id);
    }
}

// A report type chosen in "ID_Type", a level, a bill kind, a font or a size.
void ReportGen::SSActiveToolBars1_Combo(const QString &id)
{
    if (IgnoreToolEvents)
        return;
    const QScopedValueRollback<bool> ignoring(IgnoreToolEvents, true);
    KeepMasked = false;
    bar::Tool *tool = m_bar.tool(id);
    if (is(id, "ID_BordKind")) {
        if (!m_type.detailType())
            return;
        // The kind already shown costs no rebuild; the focus goes back to the sheet.
        if (tool->listIndex() == BordKind) {
            m_view->setFocus();
            return;
        }
        HideKOn = HideVATOn = false;
        BordKind = tool->listIndex();
        rebuild();
    } else if (is(id, "ID_Level")) {
        chooseLevel(tool->listIndex());
    } else if (is(id, "ID_Type")) {
        chooseType(tool->text());
    } else if (is(id, "ID_Font") || is(id, "ID_Size")) {
        applyFontCombo(id);
    } else if (tool) {
        notYetThere(id);
    }
}

// The cases are tried in order: unknown text, same type, workbook, minutes only, then the other
// reports. Each question comes before the profile is deleted or m_type changed, so a refusal
// leaves the present report standing.
void ReportGen::chooseType(const QString &text)
{
    const int entry = typeEntryOfText(text);
    if (entry < 0)
        return;
    // The combo already shows the refused type. Its text is not corrected here but left to Timer4,
    // which finds PendingTypeRestore set.
    const auto putBack = [this] {
        PendingTypeRestore = true;
        startTimer4(commandDelayMs(FirstBuildDone));
    };
    // Spaces around the text and its case do not count, so " Detail " equals "DETAIL".
    if (text.trimmed().toUpper() == LastReportTypeText.trimmed().toUpper()) {
        m_view->setEnabled(true);
        m_view->setFocus();
        return;
    }
    const ReportType chosen = ReportType::ofEntry(entry);
    CopyColumnDefinitionsToWork();
    if (chosen.spreadsheetType()) {
        if (m_type.ShowOnlyTheMinutes) {
            if (!askYesNo(msg(kLeaveMinutesQuestion) + QStringLiteral("\r\r") + msg(kLoseLayout)))
                return putBack();
            QFile::remove(genericProfilePath());
            ReportShownBefore = ProfileInPlace = LayoutEstablished = false;
        }
        return chooseSpreadsheetType(chosen);
    }
    // The minutes only: a layout of its own, the bill's forgotten.
    if (chosen.ShowOnlyTheMinutes) {
        if (!askYesNo(msg(kMinutesQuestion) + QStringLiteral("\r\r") + msg(kLoseLayout)))
            return putBack();
        // The loaded mark goes and Timer5 stops before the type changes, as ResetReport does when
        // it leaves this type.
        TheReportGenIsLoaded = false;
        Timer5.stop();
        QFile::remove(genericProfilePath());
        ReportShownBefore = ProfileInPlace = LayoutEstablished = false;
        m_type = chosen;
        TheMinutesToPrint.clear();
        return rebuild();
    }
    if (m_type.ShowOnlyTheMinutes
        && !askYesNo(msg(kLeaveMinutesQuestion) + QStringLiteral("\r\r") + msg(kLoseLayout)))
        return putBack();
    // Back from a workbook to a report: one sheet again.
    if (m_type.spreadsheetType()) {
        // The view lets go of the workbook before sheets are deleted. With 3 sheets, two are
        // removed starting at sheet 2.
        m_view->setWorkbook(nullptr);
        if (Book(1).sheetCount() > 1)
            Book(1).deleteSheets(2, Book(1).sheetCount() - 1);
    }
    const bool leavingMinutes = m_type.ShowOnlyTheMinutes;
    if (leavingMinutes) {
        QFile::remove(genericProfilePath());
        ReportShownBefore = ProfileInPlace = LayoutEstablished = false;
    }
    // Starts from the present type with the flags below cleared; flags not named here carry over.
    // A detailed choice replaces the whole of it with the chosen type.
    ReportType next = m_type;
    next.ShowOnlyTheMinutes = next.ShowSpreadSheetEdition = next.OnlyExpensesWorkbook = false;
    next.ShowTheNomenclatures = false;
    TheMinutesToPrint.clear();
    next.DetailedType = next.MinutesInBillType = next.SecondMinuteType = false;
    next.FamilyType = next.FamilyTreeType = next.FamilyTree2Type = false;
    if (chosen.DetailedType) {
        // The detail's own prices shown beside the task's: masked, with the
        // warning of the build.
        bool forced = false;
        // A -1 in column 15 of Book(3), from row 3 down, marks a forced price. The first one found
        // ends the search.
        if (m_handOff.ForcedPriceHasToBeCompensated && Book(3).sheetCount() >= 1)
            for (int row = 3; row <= Book(3).lastRow(1) && !forced; ++row)
                forced = Book(3).number(1, row, 15) == -1;
        // A price column counts as shown when it is not hidden and is wider than 250 twips; one of
        // 200 twips passes for masked. The sheet still holds the previous report here.
        bool pricesShown = false;
        for (int column : {8, 9})
            pricesShown = pricesShown
                       || (!Book(1).isColumnHidden(1, column) && sheet::columnWidthTwips(Book(1), 1, column) > 250);
        next = chosen;
        m_type = next;
        // Bit 0x2000 lifts the masking for shown prices but not for forced ones: a forced price
        // masks the detail whatever the bit says.
        if ((pricesShown && (m_handOff.EnvirWord & 0x2000) == 0) || forced) {
            MaskDetailOn = true;
            setSetting(settingsRow::kMaskDetail, false);
            WarnMaskDetail = true;
        }
    } else {
        m_type = next;
    }
    // Leaving the minutes-only report rebuilds from the defaults with the
    // type chosen, once.
    rebuild();
}

// Drops the stored layout but keeps the type, the options and the zoom, where ResetReport goes
// back to the default type and empties the books.
void ReportGen::AfterError()
{
    QFile::remove(genericProfilePath());
    ReportShownBefore = ProfileInPlace = LayoutEstablished = false;
    rebuild();
}

void ReportGen::ResetReport()
{
    // Has to be tested before m_type is replaced below.
    if (m_type.ShowOnlyTheMinutes) {
        TheReportGenIsLoaded = false;
        Timer5.stop();
    }
    QFile::remove(genericProfilePath());
    ReportShownBefore = ProfileInPlace = LayoutEstablished = false;
    m_type = ReportType();
    BordKind = 0;
    HideVATOn = false;
    TheMinutesToPrint.clear();
    // The view is detached before the books are emptied, so it does not show a workbook being
    // cleared.
    m_view->setWorkbook(nullptr);
    Book(1).clear();
    Book(2).clear();
    m_view->setViewScale(100);
    SavedZoom = 100;
    rebuild();
}

} // namespace kz::report
