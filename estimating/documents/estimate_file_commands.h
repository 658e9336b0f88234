#pragma once
// The file commands of an estimate window and its modified state: marking
// the estimate changed (SetNeedToSave), save, save under another name, the
// save dialog, and the close of an estimate with its close question and the
// release of its working copy and lock.
//
// An estimate window holds its estimate in one of three states: unnamed (its
// file lies in the TEMP folder: saving asks for a name), a plain database
// opened as such, or an archive worked on through a copy in the cache folder.

#include <QString>

namespace kz {

class EstimateDocument;

// Marks the estimate of `document` as changed (and, in the environment view,
// its environment workbook to be stored).
void SetNeedToSave(EstimateDocument &document);

// The window's file menu: 0 new, 2 open (forwarded to the main window), 3
// close, 4 save, 5 save under another name, 22 to 26 the main window's
// commands 20 to 24, 33 close with status messages.
void estimateFileCommand(int index);

// The save dialog of the active window: the chosen path, empty when cancelled.
QString SaveAs();

// Closes the estimate of the active window; false when the close was refused.
bool CloseEstimateWindow();
// The close question, the saving it asks for and the release of the file.
// False when the close was refused.
bool AskSaveAndReleaseEstimate();

// Whether no estimate window other than `slot` is in use.
bool NoOtherWindowOpen(int slot);

// The main window's file commands an estimate window's File menu passes on.
// Installed with the main window's file commands.
class MainFileCommands
{
public:
    virtual ~MainFileCommands() = default;
    virtual void newEstimate() = 0;
    virtual void openEstimateByDialog() = 0;
    virtual void quit() = 0;
};
void installMainFileCommands(MainFileCommands *commands);

} // namespace kz
