#pragma once
// PasteName: lists the defined names of a workbook (sorted, those of the
// hidden prefix left out) for the caller to paste the chosen one into the
// active cell as a formula; in write mode, lists the write names a cell may
// take ("WRITE_" and a variable of the window), for the caller to bind the
// chosen one to the cell.

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace kz {

namespace sheet {
class Workbook;
}

// The names of `book` the list offers, sorted.
QStringList pastableNames(const sheet::Workbook &book);

class PasteNameDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PasteNameDialog(const sheet::Workbook &book, QWidget *parent = nullptr);
    // Write mode: `writeNames` offered for the cell `reference` ('Sheet'!$C$7).
    PasteNameDialog(const QStringList &writeNames, const QString &reference, QWidget *parent = nullptr);

    QString chosenName() const { return m_chosen; }
    QListWidget &list() { return *m_list; }
    QPushButton &okButton() { return *m_ok; }
    void choose(const QString &name);
    void accept() override;

private:
    void build(const QStringList &names, int caption, int okCaption);

    QListWidget *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QString m_chosen;
};

} // namespace kz
