#pragma once
// CreateDataFile: a new article, virtual or group database in a database
// folder the user may pick, within the folder's rights; an existing file of
// that name is replaced on request, once the new one exists.

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace kz {

class CreateDataFile : public QDialog
{
    Q_OBJECT
public:
    // DialogText "GRP" asks for a group database, anything else an article one.
    explicit CreateDataFile(QWidget *owner = nullptr);
    QLineEdit &name() { return *m_name; }
    QCheckBox &forcedPrice() { return *m_forced; }
    QCheckBox &virtualDatabase() { return *m_virtual; }
    QString folderText() const;
    void accept() override;
    void chooseFolders();

private:
    void showFolder();

    bool m_group = false;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_folder = nullptr;
    QCheckBox *m_forced = nullptr;
    QCheckBox *m_virtual = nullptr;
};

struct NewDatabaseAnswer
{
    QString fileName; // name and extension, without folder
    int folderNumber = 0;
    bool cancelled = true;
};
// Asks for a new database (a group database when `group`) and creates it.
NewDatabaseAnswer AskNewDatabaseFile(bool group, QWidget *owner = nullptr);

} // namespace kz
