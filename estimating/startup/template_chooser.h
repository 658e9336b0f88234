#pragma once
// The choice of a template estimate: when "DefaultEstimates.ini" lists two
// or more templates, the new-estimate command lets the user pick the one the
// new estimate is copied from, in a modal list of their labels and paths.

#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

class QTreeWidget;

namespace kz {

// One line of "DefaultEstimates.ini": the template's path and the label shown
// for it (the text after "/;/", else the path's file name).
struct TemplateEntry
{
    QString path;
    QString label;
};

// The templates of the list file, at most its first 100 lines, blank lines
// skipped. Empty when the file cannot be read.
QList<TemplateEntry> readTemplateList(const QString &file);
// Rewrites the list file whole, in list order: an entry without a path is
// left out, one without a label is written as its path alone. The new file is
// written beside the old one and renamed over it, so a failure leaves the old
// list; false then.
bool writeTemplateList(const QString &file, const QList<TemplateEntry> &entries);

class TemplateChooser : public QDialog
{
    Q_OBJECT
public:
    explicit TemplateChooser(const QList<TemplateEntry> &templates, QWidget *parent = nullptr);

    // The chosen template's path, an empty text for a blank estimate;
    // nothing when the user cancelled.
    std::optional<QString> answer() const { return m_answer; }
    // Chooses the selected template (the default button, a double click): a
    // template without a label cannot be chosen.
    void choose();
    QTreeWidget &list() { return *m_list; }

private:
    QTreeWidget *m_list = nullptr;
    std::optional<QString> m_answer;
};

// The chooser as the new-estimate command asks for it (modal, on the
// templates of the data folder's list).
std::optional<QString> chooseTemplateEstimate();

} // namespace kz
