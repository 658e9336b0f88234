// A list of groups from a workbook: the user chooses the workbook, names its
// columns and picks its rows in the import window; the groups they name are
// then marked in the list with their quantities, ready to go into an estimate.

#include "list_group_matrix.h"
#include "group_list_columns.h"

#include "common/folders.h"
#include "common/message_table.h"
#include "common/number_text.h"
#include "common/path_helpers.h"
#include "common/user_prompts.h"
#include "common/pricedb/group_choice_file.h"
#include "common/pricedb/windows/spreadsheet_import_window.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QTableWidget>
#include <QTreeWidget>

namespace kz {

// Returns true once the list can be used, at once when the browser is not in mode 2. Either
// refusal leaves the browser as it was, gives the focus back and returns false, so a caller must
// stop there.
bool ListGroupMatrix::LeaveTreeForList()
{
    if (SearchMode != 2)
        return true;
    if (showMessage(msg(6870) + QStringLiteral("\r\r") + msg(6797), MessageIcon::Question, msg(1481),
                    MessageButtons::YesNo, 1)
        != MessageAnswer::Yes) {
        m_lines->setFocus();
        return false;
    }
    if (!ConfirmLosingMarks(false)) {
        m_tree->setFocus();
        return false;
    }
    SwitchSearchField(); // the list comes after the tree
    return true;
}

// The steps run from questions to losses: marks are cleared only after both confirmations. Giving
// up in the file dialog comes later, so the marks are already gone by then.
void ListGroupMatrix::ImportGroupList()
{
    if (!LeaveTreeForList())
        return;
    if (!ConfirmLosingMarks(true)) {
        m_list->setFocus();
        return;
    }
    ClearAllMarks();
    const QString choice = groupChoiceFileName();
    // A choice file left from an earlier import has to go first. Its presence after the window
    // closes is the sign that rows were chosen, so a stale one would mark the groups of the
    // previous import.
    if (QFile::exists(choice) && !QFile::remove(choice)) {
        showMessage(msg(3440) + QLatin1Char(' ') + choice, MessageIcon::Critical, msg(2439));
        m_list->setFocus();
        return;
    }
    const std::optional<QString> path = chooseWorkbookToImport(3243);
    if (!path) {
        m_list->setFocus();
        return;
    }
    ShowGroupListImport(*path, this);
    if (QFile::exists(choice))
        MarkGroupsFromSelectionFile();
    m_list->setFocus();
}

// Matches each block of the choice file with the first list row that fits it, marks that row and
// writes the quantity. A missing file ends it silently, an unreadable one with a beep.
void ListGroupMatrix::MarkGroupsFromSelectionFile()
{
    const QString choice = groupChoiceFileName();
    if (!QFile::exists(choice))
        return;
    const std::optional<QList<GroupChoice>> blocks = readGroupChoiceFile(choice);
    if (!blocks) {
        QApplication::beep();
        return;
    }
    const auto same = [](const QString &cell, const QString &wanted) {
        return cell.trimmed().toUpper() == wanted.trimmed().toUpper();
    };
    int lastFound = -1;
    bool missing = false;
    for (const GroupChoice &block : *blocks) {
        // An empty field is not compared, so a block with only a reference matches on that alone.
        // With both empty the search loop does not run and the block counts as missing.
        const bool byReference = !block.reference.isEmpty(), byName = !block.name.isEmpty();
        int found = -1;
        for (int row = 0; row < m_groups.size() && found < 0 && (byReference || byName); ++row)
            if ((!byReference || same(listText(row + 1, kReference + 1), block.reference))
                && (!byName || same(listText(row + 1, kName + 1), block.name)))
                found = row;
        if (found >= 0) {
            ToggleRowMark(found);
            // The file's quantity as a number in the mark column.
            if (QTableWidgetItem *mark = m_list->item(found, kMark)) {
                // Signals are held back so that writing the quantity is not taken for a change
                // made in the list.
                const QSignalBlocker blocker(m_list);
                mark->setText(DotToDecimalSeparator(NumberTextNoTrailingZeros(ValueOfLocalNumber(block.quantity))));
            }
            paintRow(found);
            lastFound = found;
            continue;
        }
        missing = true;
        const QString question = msg(4193) + QLatin1Char(' ') + block.name + QStringLiteral(" / ") + block.reference
                                 + QLatin1Char(' ') + msg(2593) + QStringLiteral("\r\r") + msg(6801);
        // Any answer but Yes ends the reading of the file, yet the groups marked so far stay
        // marked.
        if (showMessage(question, MessageIcon::Question, msg(3057), MessageButtons::YesNoCancel) != MessageAnswer::Yes)
            break;
    }
    RefreshSelectionTools();
    if (lastFound >= 0) {
        moveToRow(lastFound);
        // The search box names the group the list now stands on.
        m_search->setText(listText(lastFound + 1, (SearchMode == 0 ? kName : kReference) + 1));
        // One missing block is enough to choose message 4375; 4376 means that none was missing.
        showMessage(msg(missing ? 4375 : 4376), MessageIcon::Information, msg(5106));
    } else {
        showMessage(msg(1156), MessageIcon::Exclamation, msg(5106));
    }
}

// Gives no value when the dialog is cancelled or returns a blank path. Otherwise the path is
// remembered, and the next call opens on its folder and file name.
std::optional<QString> ListGroupMatrix::chooseWorkbookToImport(int title)
{
    FileRequest request;
    request.title = msg(title);
    request.filter = msg(2871);
    if (!LastImportedFile.isEmpty()) {
        request.folder = FolderOfPath(LastImportedFile);
        request.fileName = FileNameOfPath(LastImportedFile);
    } else {
        // SecondPath is passed over when it is blank or is the TEMP folder itself; the dialog then
        // starts in the home folder.
        const bool temporary = SecondPath.trimmed().compare(TempPath.trimmed(), Qt::CaseInsensitive) == 0;
        request.folder = SecondPath.trimmed().isEmpty() || temporary ? QDir::homePath() : SecondPath;
    }
    const std::optional<QString> path = prompts().openFileName(request);
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    LastImportedFile = *path;
    return path;
}

} // namespace kz
