#pragma once
// PasteName for the environment workbook: lists its defined names (sorted,
// those of the hidden prefix left out); the caller pastes the chosen one
// into the active cell as a formula.

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace kz {

class EstimateContext;
namespace sheet {
class Workbook;
}

// The names of `book` the list offers, sorted.
QStringList pastableNames(const sheet::Workbook &book);

class PasteNameDialog : public QDialog
{
    Q_OBJECT
public:
    PasteNameDialog(EstimateContext &estimate, const sheet::Workbook &book, QWidget *parent = nullptr);

    QString chosenName() const { return m_chosen; }
    void choose(const QString &name);
    void accept() override;

private:
    QListWidget *m_list = nullptr;
    QString m_chosen;
};

} // namespace kz
