#pragma once
// SetDirectories: the ten database folders. The user points a folder
// elsewhere, clears one, and picks the current folder; OK stores the folders
// and the current one in the shared settings file.

#include <QDialog>
#include <QStringList>

class QTreeWidget;

namespace kz {

class SetDirectories : public QDialog
{
    Q_OBJECT
public:
    explicit SetDirectories(QWidget *owner = nullptr);
    QTreeWidget &folderList() { return *m_list; }
    // The folder of row n (1 to 10) in the working copy.
    QString folderOfRow(int number) const { return m_folders.value(number); }
    void selectRow(int number);
    // Browse: the chosen folder becomes the selected row's.
    void browse();
    void setSelectedFolder(const QString &folder);
    void clearSelected();
    void accept() override;

private:
    int selectedRow() const;
    void showRow(int number);

    QTreeWidget *m_list = nullptr;
    QStringList m_folders; // working copy of PathTable, 0 to 10
};

} // namespace kz
