#pragma once
// The database chooser GetDataF: the user picks a price database among the
// files of the ten database folders, steps through the folders, switches the
// kind, orders the list by last use, and from the same window creates,
// renames, deletes, cleans up and inspects databases, edits the folders and
// the folder's rights file. A caller sets ChooserKind and HandOverText,
// shows the window modally and reads DialogAnswer (file), DialogAnswer2
// (folder) and DialogAnswer3 (two-digit folder number).

#include "common/pricedb/chooser_list.h"

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kz {

// Shared dialog texts of the administration windows.
// Kinds the chooser lists: "ANY", "XDB", "KZB", "VDB", "GRP", "CNF".
extern QString ChooserKind;
// A text handed to the next window: the chooser's designation to preselect
// ("03 - Tarif.kzb"); callers empty it after the window closed.
extern QString HandOverText;
extern QString DialogAnswer;
extern QString DialogAnswer2;
extern QString DialogAnswer3;
extern QString DialogText;
extern int DialogNumber;

// The database designation of a file: its folder number in two digits,
// " - ", then the file name.
QString databaseDesignation(int folderNumber, const QString &fileName);

class GetDataF : public QDialog
{
    Q_OBJECT

public:
    explicit GetDataF(QWidget *owner = nullptr);
    ~GetDataF() override;

    QTreeWidget &fileList() { return *m_list; }
    // The rows shown (columns: shown name, date, file, last use).
    int rowCount() const;
    QString fileOfRow(int row) const;
    QString shownOfRow(int row) const;
    QString dateOfRow(int row) const;
    int pictureOfRow(int row) const;
    int currentRow() const;
    QString emptyNote() const;
    bool inDeleteMode() const;
    // Chooses folder n (1 to 10) and file `name` as the user would click them.
    void choose(int folderNumber, const QString &fileName);
    // Selects the row of `fileName` in the folder shown; false when none.
    bool selectFile(const QString &fileName);
    // Steps to the next (+1) or previous (-1) folder that takes writes.
    void stepFolder(int direction);
    // Steps the kind button through its cycle.
    void nextKind();
    // Applies entry `index` of the kind list.
    void applyKindChoice(int index);

    // The commands of the bottom buttons.
    void createNewDatabase();
    void informationOfSelected();
    void deleteCommand();
    void foldersCommand();
    void rightsCommand();
    // Renames the selected row to `typed` as an edit of its label does
    // (a dated web base through the naming dialog); false when refused.
    bool renameSelected(const QString &typed);

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildList(); // the write test, then the list (Timer1)
    void fillDatabaseList(const QString &selectFile = {});
    void showFolderLabel();
    void setKindText();
    void enableButtons(bool enabled);
    void setDeleteMode(bool on);
    void deleteSelectedRows();
    void deleteDatabase(const QString &fileName);
    bool beginRename(QTreeWidgetItem *item);
    bool finishRename(QTreeWidgetItem *item, const QString &typed);
    QString folderShown() const;
    int folderNumber() const;

    QComboBox *m_kindList = nullptr;
    QPushButton *m_kindButton = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLabel *m_badge = nullptr;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
    QTreeWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_folders = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_rights = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_information = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_built = false;
    bool m_byLastUse = false;
    bool m_renaming = false;
    bool m_shown = false; // its place is remembered only once it was on the screen
    QString m_currentFolder; // the folder that last passed the write test
    QString m_preselected;
    QString m_renameOld;
};

// The chooser shown for `kind` over `owner`: the file chosen, its folder
// (ending with "/") and the folder's number (0 when the chooser gave none);
// nothing when cancelled.
struct ChosenDatabaseFile
{
    QString fileName;
    QString folder;
    int folderNumber = 0;
};
std::optional<ChosenDatabaseFile> chooseDatabaseFile(const QString &kind, QWidget *owner);

} // namespace kz
