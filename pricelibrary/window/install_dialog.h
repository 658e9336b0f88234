#pragma once
// InstallEnd: where the library's elements come from and which database
// folder receives the conversion. "Redéfinir" shows the database folders;
// "Parcourir..." picks the elements' folder; "Installer" checks that the
// database folder can be written (and that the user may write its article
// and group databases), remembers the choice and hands it to the main window.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace kz::pricelib {

class InstallEnd : public QDialog
{
    Q_OBJECT
public:
    explicit InstallEnd(QWidget *owner = nullptr);

    QLabel &folderLabel() const { return *m_folder; }
    QComboBox &sourceList() const { return *m_sources; }
    // "Redéfinir": the database folders dialog; its choice shows here.
    void redefineFolder();
    // "Parcourir...": the folder of the library's files.
    void browseSource();
    // "Installer".
    void install();

signals:
    void installRequested(const QString &source, int folderNumber);

private:
    void fill();

    QLabel *m_folder = nullptr;
    QComboBox *m_sources = nullptr;
    QPushButton *m_redefine = nullptr;
};

} // namespace kz::pricelib
