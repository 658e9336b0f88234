#pragma once
// The dialog of the article fields that "getart" copies: the fields there are
// (sorted) on the left, the chosen ones in column order on the right; "OK"
// stores the chosen ones, at most 21, in the data folder's field list.

#include <QDialog>

class QListWidget;
class QPushButton;

namespace kz::toolbox {

class FieldListDialog : public QDialog
{
    Q_OBJECT
public:
    explicit FieldListDialog(QWidget *owner = nullptr);

    QListWidget &available() { return *m_available; } // List1
    QListWidget &chosen() { return *m_chosen; }       // List2
    QPushButton &addButton() { return *m_add; }        // Command1
    QPushButton &removeButton() { return *m_remove; }  // Command2
    QPushButton &okButton() { return *m_ok; }          // Command3
    QPushButton &closeButton() { return *m_close; }    // Command4
    QStringList chosenFields() const;

    void addSelected();
    void removeSelected();
    // Stores the chosen fields and closes; a failed write is said and the dialog stays.
    void record();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The list the user works in: add for the fields there are, remove for the chosen ones.
    void listInUse(bool available);

    QListWidget *m_available = nullptr;
    QListWidget *m_chosen = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kz::toolbox
