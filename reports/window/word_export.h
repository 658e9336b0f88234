#pragma once
// The cells the user selected in the report sent to a document: the three
// choices of the dialog ExportWord (remembered in "KZXPWORD.INI" of the data
// folder), the selected part of the export copy as a table of the document
// (or as lines of text separated by tabs), written as ".docx" from the
// master document when there is one, then opened in the word processor or
// saved where the user says.

#include "platform/office/word_package.h"
#include "platform/sheet/page_setup.h"

#include <QDialog>
#include <QString>

#include <vector>

class QCheckBox;

namespace kz::sheet {
class Workbook;
}

namespace kz::report {

struct WordChoices
{
    bool tableToText = false;
    bool removeTotals = true;
    bool openIt = true;
    bool operator==(const WordChoices &) const = default;
};

// The choices of the file: without it, or for a line that is no number, on;
// a file that ends early repeats its last line.
WordChoices readWordChoices(const QString &path);
bool writeWordChoices(const QString &path, const WordChoices &choices);

// The dialog of the three choices; confirming writes them to the file.
class ExportWord : public QDialog
{
    Q_OBJECT
public:
    ExportWord(const QString &choicesPath, QWidget *owner);
    WordChoices choices() const;
    void accept() override;

private:
    QString m_path;
    QCheckBox *m_toText = nullptr;
    QCheckBox *m_totals = nullptr;
    QCheckBox *m_open = nullptr;
};

// Where the selection of the report lies in its export copy: the copy's
// rows that came from the selected rows (`reportRows` says where each row of
// the copy came from) and the copy's columns that came from the selected
// ones, the report's columns up to `reportColumns` hidden in the report
// having left the copy. Hidden rows of the copy stay out. Both empty when
// nothing of the selection is in the copy.
struct CopyCells
{
    std::vector<int> rows, columns;
};
CopyCells selectionInCopy(const sheet::Workbook &report, const sheet::Workbook &copy, const sheet::Area &selection,
                          const std::vector<int> &reportRows, int reportColumns);

// The cells of the copy as a document table: the text each cell shows, its
// font, alignment and lines, the columns as wide as in the copy.
office::TableSpec documentTable(const sheet::Workbook &copy, const CopyCells &cells);

// Writes the document `path`: the master document (when `master` names one
// that exists, else a blank document) with the table at its end, or its rows
// as lines of text separated by tabs. Empty, or why it failed.
QString writeExportDocument(const QString &master, const QString &path, const office::TableSpec &table,
                            bool tableToText);

} // namespace kz::report
