#pragma once
// The options dialog of a new written document ("WordDocument"): what the
// document takes from the estimate (headings, minute tables with every line
// or without the lines of groups, the lines' own documents, a table of
// contents, the merge fields, the master's heading styles kept) and the
// master document it starts from. Its answer is the option letters.

#include <QDialog>
#include <QString>
#include <optional>

class QCheckBox;
class QComboBox;

namespace kz {

class WordDocumentDialog : public QDialog
{
public:
    // `letters`: the options ticked when it opens ("TS" for a new document).
    explicit WordDocumentDialog(const QString &letters, QWidget *parent = nullptr);

    // The letters of the boxes ticked ("Z" when none), once OK was clicked.
    std::optional<QString> answer() const { return m_answer; }
    // The letters of a set of ticks, in the dialog's order.
    static QString lettersOf(const bool ticked[8]);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ticked(int box);
    void chooseMasterDocument();
    void showMasterPath();

    QCheckBox *m_boxes[8] = {};
    QComboBox *m_master = nullptr;
    std::optional<QString> m_answer;
};

// The master document new documents start from: the settings' choice, else
// the one installed with the program.
QString MasterDocumentPath();

} // namespace kz
