#pragma once
// The database chooser: the user picks a price database among the files of
// the ten database folders. It reads the kinds to list and a designation to
// preselect, and answers the chosen file and folder in shared texts, as
// every caller of the suite expects. The creation of a new database from it
// and its other buttons belong to the administration of the databases.

#include <QDialog>
#include <QString>

class QComboBox;
class QListWidget;

namespace kz {

// Kinds the chooser lists: "XDB" article and virtual databases, "KZB" plain
// article databases, "GRP" group databases, "ANY" all of them.
extern QString ChooserKind;
// The designation to preselect ("03 - Tarif.kzb"); emptied by the caller.
extern QString FormRequestText;
// The chooser's answers: file name (empty when cancelled), folder path and
// folder number as text.
extern QString DialogAnswer;
extern QString ChosenDatabaseFolder;
extern QString ChosenDatabasePathNum;

// The database designation of a file: its folder number in two digits,
// " - ", then the file name.
QString databaseDesignation(int folderNumber, const QString &fileName);
// The files of `folder` a chooser of `kind` lists, sorted without regard to case.
QStringList chooserFiles(const QString &folder, const QString &kind);

class GetDataF : public QDialog
{
    Q_OBJECT

public:
    explicit GetDataF(QWidget *owner = nullptr);
    QComboBox &folderList() { return *m_folders; }
    QListWidget &fileList() { return *m_files; }
    // Chooses folder n (1 to 10) and file `name` as the user would click them.
    void choose(int folderNumber, const QString &fileName);

    void accept() override;

private:
    void showFolder(int folderNumber);

    QComboBox *m_folders = nullptr;
    QListWidget *m_files = nullptr;
};

// The wildcards of filter patterns; the second button asks to throw the
// saved patterns away (DialogAnswer "TRASH").
class HelpOnFilter : public QDialog
{
    Q_OBJECT

public:
    explicit HelpOnFilter(QWidget *owner = nullptr);
};

} // namespace kz
