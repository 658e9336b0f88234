#pragma once
// MainFrame, the main window of the conversion program: an MDI frame whose
// children are sheet windows, and the command bar through which every
// command reaches the active one. The bar has two tool sets, without a sheet
// and with a sheet open; its arrangement is kept in "ATBSaveConv.atb" of the
// data folder once the user has moved its bands.

#include "conversion/core/sheet_fill.h"
#include "common/ui/bar_customize_logic.h"
#include "platform/bar/command_bar.h"
#include "platform/sheet/workbook.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QMdiArea;
class QMdiSubWindow;

namespace kz::bar {
class CommandBarView;
}
namespace kz {
class Presentation;
}

namespace kz::conversion {

class SheetWindow;

// The bar's layout file in the data folder.
QString commandBarLayoutPath();
// The bar's settings file in the data folder: its display options and the
// tools the user hid.
QString commandBarSettingsFilePath();
// The program's name as its splash shows it under the product's.
QString conversionProgramName();
// The splash of a start without command line (none otherwise); it closes by
// its own timer or at the first command of the frame.
QPointer<Presentation> showStartSplash(const QStringList &arguments);

class MainFrame : public QMainWindow, public BarCustomizeHost
{
    Q_OBJECT
public:
    MainFrame();
    ~MainFrame() override;

    bar::CommandBar &commandBar() { return m_bar; }
    bar::CommandBarView &commandBarView() { return *m_barView; }
    QMdiArea &area() { return *m_area; }
    // The hidden workbook of the frame (an estimate's stored workbook is read
    // into it; no window shows it).
    sheet::Workbook &Bidon() { return m_bidon; }

    // The command bar's dispatcher and its combo handler.
    void SSActiveToolBars1_ToolClick(const QString &id);
    void comboChanged(const QString &id, const QString &text);

    // The tools for a frame without sheet (false) or with one; a tool the
    // user hid stays hidden.
    void ApplyToolSet(bool sheetOpen);

    // The customisation of the bar, from the bars' context menu: the display
    // options, then the tools the user hides; the layout kept afterwards.
    void customizeCommandBar();
    QString barSettingsPath() const override;
    void setBarReady(bool ready) override { m_commandBarReady = ready; }
    void applyToolSet() override;
    void barCustomized(bar::CommandBar &bar) override;
    // The bars' context menu, with the customisation as its last entry.
    QMenu *createPopupMenu() override;
    // Whether code is changing tools (the dispatcher then ignores clicks).
    bool commandBarReady() const { return m_commandBarReady; }
    void setCommandBarReady(bool ready) { m_commandBarReady = ready; }

    SheetWindow *activeSheetWindow() const;
    QList<SheetWindow *> sheetWindows() const;
    bool AnySheetWindowOpen() const;

    // File commands.
    SheetWindow *NewSheetWindow();
    // Opens `path`, or the file the user picks when it is empty.
    SheetWindow *OpenSheetFile(const QString &path = {});
    void SaveSheet();
    // False when the user left the dialog, or the name was refused or the
    // write failed.
    void SaveSheetAs();
    void PrintSheet();

    // Clipboard and edit commands.
    void CutSelection();
    void CopySelection();
    void PasteSpecialSelection();
    void ClearSelection();

    void InsertRowsOrColumns();
    void DeleteRowsOrColumns();
    void ApplyNumberFormat(int index);

    // "Quitter": the sheet windows closed one by one; a cancelled close
    // question keeps the program running with the windows left.
    void CloseAllAndQuit();

    // Shared state of the sheet windows.
    int nextUntitledNumber() { return ++m_untitledCount; }
    bool skipClosePrompt() const { return m_skipClosePrompt; }
    void setSkipClosePrompt(bool skip) { m_skipClosePrompt = skip; }
    bool saveAsFailed() const { return m_saveAsFailed; }
    void setSaveAsFailed(bool failed) { m_saveAsFailed = failed; }
    bool closeCancelled() const { return m_closeCancelled; }
    void setCloseCancelled(bool cancelled) { m_closeCancelled = cancelled; }

    // The font and alignment tools set from the active sheet's selection.
    void updateFormatTools();
    // The printer the sheets print on (empty: the default one), as the
    // printer set-up left it.
    QString printerName() const { return m_printerName; }

    // The estimate tools, on for an ordinary sheet.
    void setEstimateTools(bool on);
    // A sheet window closes: the bar goes back to no sheet with the last one.
    void sheetWindowClosed(SheetWindow *window);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildCommandBar();
    void LocalizeCommandBar();
    void layoutChanged(int code);
    QMdiSubWindow *addSheetWindow(SheetWindow *window);
    void showSheetWindow(QMdiSubWindow *sub);
    void arrange(const QString &id);
    void protectedDialog(const QString &sharedTool);
    void protectionDialog();
    void choosePrinter();
    void notYetThere();

    bar::CommandBar m_bar;
    std::unique_ptr<bar::CommandBarView> m_barView;
    QMdiArea *m_area = nullptr;
    sheet::Workbook m_bidon;
    bool m_commandBarReady = true;
    bool m_customised = false;
    bool m_quitting = false;
    int m_untitledCount = 0;
    bool m_skipClosePrompt = false;
    bool m_saveAsFailed = false;
    bool m_closeCancelled = false;
    QString m_printerName;
    // What the last fill from an estimate wrote, offered again.
    FillChoices m_fillChoices;
};

} // namespace kz::conversion
