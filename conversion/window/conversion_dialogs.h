#pragma once
// The two small dialogs of the sheet windows: FieldsNames, the list of the
// headings a heading cell of row 2 may take, and ListOut, the choice of one
// sheet of a workbook that holds several.

#include <QDialog>
#include <QStringList>

#include <optional>

class QListWidget;

namespace kz::conversion {

// A list of texts, OK and Cancel; a double click or Enter in the list is OK.
class ChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    ChoiceDialog(const QString &objectName, const QString &caption, const QString &label, const QStringList &choices,
                 int okMessage, QWidget *parent = nullptr);
    QListWidget &list() { return *m_list; }
    // The row chosen (0 first), -1 when none is selected.
    int chosenRow() const;
    QString chosenText() const;

private:
    QListWidget *m_list;
};

// The headings of a kind of sheet; the chosen one, trimmed, or nothing when
// the user cancelled (an empty text when he chose none).
std::optional<QString> askHeading(bool minuteSheet, QWidget *over);

// The sheet of the workbook to open, counted from 1; 0 when cancelled.
int askSheetNumber(const QStringList &sheetNames, QWidget *parent);

} // namespace kz::conversion
